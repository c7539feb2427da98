#include "peakrisk/program/reproduce.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/nominal.hpp"
#include "peakrisk/writers/classic_files.hpp"

namespace peakrisk {

namespace {

constexpr int search_seconds = 3600;
constexpr int earliest_offset = -12 * 60, latest_offset = 14 * 60, offset_step = 15;

std::string after_label(const std::string& line, const char* label) {
  const std::size_t at = line.find(label);
  if (at == std::string::npos) return {};
  std::string rest = line.substr(at + std::strlen(label));
  rest.erase(0, rest.find_first_not_of(' '));
  return rest;
}

// The local offset of this machine at the report's time, to try first.
int local_offset_minutes(std::tm start) {
  start.tm_isdst = -1;
  const std::time_t t = std::mktime(&start);
  std::tm utc{};
  if (t == -1 || gmtime_r(&t, &utc) == nullptr) return 0;
  return static_cast<int>((timegm(&start) - timegm(&utc)) / 60);
}

}  // namespace

bool read_report_record(const std::string& path, report_record* record,
                        std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "--seed-from-report: cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  bool have_start = false, have_seed = false;
  for (std::string line; std::getline(in, line) && !(have_start && have_seed);) {
    if (!have_start) {
      const std::string text = after_label(line, start_label);
      std::tm tm{};
      const char* end =
          text.empty() ? nullptr : strptime(text.c_str(), report_time_format, &tm);
      if (end != nullptr && *end == '\0') {
        record->start = tm;
        record->start_text = text;
        have_start = true;
      }
    }
    if (!have_seed) {
      const std::string text = after_label(line, seed_label);
      char* end = nullptr;
      const long long seed = text.empty() ? 0 : std::strtoll(text.c_str(), &end, 10);
      if (end != nullptr && end != text.c_str() && *end == '\0' && seed >= 1 &&
          seed <= 2147483646) {
        record->seed = static_cast<std::int32_t>(seed);
        have_seed = true;
      }
    }
  }
  if (!(have_start && have_seed)) {
    *error = "--seed-from-report: " + path +
             " holds no starting time and random number seed of a peakrisk report";
    return false;
  }
  return true;
}

bool find_seed_time(value_range accepted, const report_record& record,
                    seed_match* match) {
  // The starting time as if written in UTC; under offset z the instant is
  // that minus z.
  std::tm start = record.start;
  const std::time_t as_utc = timegm(&start);
  const int local = local_offset_minutes(record.start);
  std::vector<int> offsets;
  for (int z = earliest_offset; z <= latest_offset; z += offset_step)
    offsets.push_back(z);
  std::stable_sort(offsets.begin(), offsets.end(), [local](int a, int b) {
    return std::abs(a - local) < std::abs(b - local);
  });
  // The nominal pass accepts a draw by its table value alone, so a candidate
  // costs its draws and no quantile; each starts from the generator that a
  // run seeded by it starts from.
  const owned_ivector values(1, n_nominal);
  for (int back = 0; back <= search_seconds; ++back) {
    for (const int z : offsets) {
      const std::time_t t = as_utc - std::time_t{z} * 60 - back;
      generator g = seeded_generator(t);
      draw_nominal_values(accepted, values.get(), g);
      if (g.state == record.seed) {
        match->seed_time = t;
        match->offset_minutes = z;
        return true;
      }
    }
  }
  return false;
}

std::string offset_text(int offset_minutes) {
  const int m = std::abs(offset_minutes);
  char buf[16];
  std::snprintf(buf, sizeof buf, "UTC%c%02d:%02d", offset_minutes < 0 ? '-' : '+', m / 60,
                m % 60);
  return buf;
}

}  // namespace peakrisk
