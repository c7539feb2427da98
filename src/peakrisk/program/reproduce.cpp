#include "peakrisk/program/reproduce.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/nominal.hpp"
#include "peakrisk/run/text.hpp"
#include "peakrisk/writers/classic_files.hpp"

namespace peakrisk {

namespace {

constexpr int search_seconds = 3600;
constexpr int earliest_offset = -12 * 60, latest_offset = 14 * 60, offset_step = 15;

// The accepted values a nominal pass hands out, and the most it can leave
// in the shuffle table when it ends.
constexpr std::int32_t table_slots = 32;
constexpr std::int32_t last_hit = n_nominal + table_slots;  // hits 0..last_hit kept
// Draws within which a value put into the shuffle table comes out again,
// but for a chance of (31/32)^2048 = 5e-29: a value left in the table at the
// end of a pass is one of the states of its last 2048 draws, or one the
// table held before the pass.
constexpr std::int64_t longest_stay = 2048;

// The --seed values tried when no clock value repeats a report.
constexpr std::time_t largest_small_seed = 999999;
constexpr int first_date_year = 1900, last_date_year = 2099;
// The --seed search is left out when it would take longer than this.
constexpr double seed_search_budget_seconds = 10.0;

// Rough costs of the work, per core, for the line that says what a search
// will cost (measured on a 2020s desktop core, rounded up).
constexpr double seconds_per_step = 2e-9;     // one state of the walk back
constexpr double seconds_per_draw = 2.5e-9;   // one draw of a replayed pass
constexpr double seconds_per_seeding = 3e-6;  // a generator by the seed rule
constexpr double seconds_per_lookup = 1e-7;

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

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    line.erase(line.find_last_not_of(" \t\r") + 1);
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

std::string about_report(const std::string& path, const std::string& what) {
  return "--seed-from-report: " + path + what;
}

// Calls work(begin, end) over [0, n) in chunks on `threads` threads, the
// calling one among them, which tells done(count finished) after each chunk.
void in_parallel(std::int64_t n, std::int64_t chunk, std::int32_t threads,
                 const std::function<void(std::int64_t, std::int64_t)>& work,
                 const std::function<void(std::int64_t)>& done) {
  std::atomic<std::int64_t> next{0}, finished{0};
  auto run = [&](bool report) {
    for (;;) {
      const std::int64_t begin = next.fetch_add(chunk);
      if (begin >= n) return;
      const std::int64_t end = std::min(n, begin + chunk);
      work(begin, end);
      finished.fetch_add(end - begin);
      if (report && done) done(finished.load());
    }
  };
  std::vector<std::thread> helpers;
  const std::int64_t useful = std::min<std::int64_t>(threads, (n + chunk - 1) / chunk);
  for (std::int64_t t = 1; t < useful; ++t) {
    try {
      helpers.emplace_back(run, false);
    } catch (const std::system_error&) {
      break;  // fewer threads: the same work, later
    }
  }
  run(true);
  for (std::thread& h : helpers) h.join();
  if (done) done(n);
}

struct candidate {
  std::time_t t;
  int offset_minutes;
};

// The clock values of the search, each once, nearest first.
std::vector<candidate> clock_candidates(const report_record& record) {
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
  std::vector<candidate> list;
  const std::time_t lowest = as_utc - std::time_t{latest_offset} * 60 - search_seconds;
  std::vector<bool> seen(
      static_cast<std::size_t>(as_utc - std::time_t{earliest_offset} * 60 - lowest + 1));
  for (int back = 0; back <= search_seconds; ++back)
    for (const int z : offsets) {
      const std::time_t t = as_utc - std::time_t{z} * 60 - back;
      if (seen[static_cast<std::size_t>(t - lowest)]) continue;
      seen[static_cast<std::size_t>(t - lowest)] = true;
      list.push_back({t, z});
    }
  return list;
}

bool is_leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::vector<candidate> seed_candidates() {
  std::vector<candidate> list;
  for (std::time_t t = 0; t <= largest_small_seed; ++t) list.push_back({t, 0});
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int y = first_date_year; y <= last_date_year; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= days[m - 1] + (m == 2 && is_leap(y)); ++d)
        list.push_back({std::time_t{y} * 10000 + m * 100 + d, 0});
  return list;
}

// The states just before the report's seed R along the recurrence, d = 0
// being R itself: hit[k] is the distance of the (k+1)-th accepted one
// backwards. A pass of D draws inserted the states at distances 0..D-1.
struct walk_back {
  std::vector<std::int64_t> hit;  // last_hit + 1 of them, or fewer: too few
};

walk_back walk_from(std::int32_t seed, value_range accepted, std::int32_t threads,
                    const search_progress& progress) {
  const double p = accepted_fraction(accepted);
  const double expected = (last_hit + 1) / p;
  const std::uint32_t back = draws_factor(-1);
  const auto first = static_cast<std::uint32_t>(accepted.first);
  const auto span = static_cast<std::uint32_t>(accepted.last - accepted.first);
  const std::int64_t segment = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(2.0 * expected / threads), 4096, std::int64_t{1} << 22);
  walk_back w;
  for (std::int64_t from = 0; from < seed_lap && w.hit.size() <= last_hit;) {
    const std::int64_t round = std::min<std::int64_t>(segment * threads, seed_lap - from);
    const std::int64_t pieces = (round + segment - 1) / segment;
    std::vector<std::vector<std::int64_t>> found(static_cast<std::size_t>(pieces));
    in_parallel(
        pieces, 1, threads,
        [&](std::int64_t b, std::int64_t e) {
          for (std::int64_t k = b; k < e; ++k) {
            const std::int64_t d0 = from + k * segment;
            const std::int64_t d1 = std::min(from + round, d0 + segment);
            std::vector<std::int64_t>& mine = found[static_cast<std::size_t>(k)];
            std::int32_t x = moved_state(seed, draws_factor(-d0));
            for (std::int64_t d = d0; d < d1 && mine.size() <= last_hit; ++d) {
              if (static_cast<std::uint32_t>(x) - first <= span) mine.push_back(d);
              x = moved_state(x, back);
            }
          }
        },
        nullptr);
    for (const auto& piece : found)
      for (const std::int64_t d : piece)
        if (w.hit.size() <= last_hit) w.hit.push_back(d);
    from += round;
    if (progress)
      progress("walking back from the seed",
               std::min(from, static_cast<std::int64_t>(expected)),
               static_cast<std::int64_t>(expected));
  }
  return w;
}

// The states at distances lo .. lo + size - 1 before R, each with its
// distance less lo: the baby steps. Open addressing on the state, which is
// never 0.
class state_table {
 public:
  state_table(std::int32_t seed, std::int64_t lo, std::int64_t size) {
    std::size_t capacity = 1;
    while (capacity < 2 * static_cast<std::size_t>(size)) capacity *= 2;
    keys_.assign(capacity, 0);
    steps_.assign(capacity, 0);
    mask_ = capacity - 1;
    const std::uint32_t back = draws_factor(-1);
    std::int32_t x = moved_state(seed, draws_factor(-lo));
    for (std::int64_t j = 0; j < size; ++j) {
      std::size_t at = slot(x);
      while (keys_[at] != 0) at = (at + 1) & mask_;
      keys_[at] = static_cast<std::uint32_t>(x);
      steps_[at] = static_cast<std::uint32_t>(j);
      x = moved_state(x, back);
    }
  }
  // The distance less lo of state s, or -1.
  std::int64_t find(std::int32_t s) const {
    for (std::size_t at = slot(s);; at = (at + 1) & mask_) {
      if (keys_[at] == static_cast<std::uint32_t>(s)) return steps_[at];
      if (keys_[at] == 0) return -1;
    }
  }

 private:
  std::size_t slot(std::int32_t s) const {
    return (static_cast<std::uint32_t>(s) * 2654435761u) & mask_;
  }
  std::vector<std::uint32_t> keys_, steps_;
  std::size_t mask_ = 0;
};

constexpr std::int64_t most_baby_steps = std::int64_t{1} << 21;

// The search's shared part: the window of pass lengths that the seed allows,
// and its states.
struct search_window {
  walk_back walk;
  std::int32_t recent = 0;      // accepted states among the last longest_stay
  std::int64_t lo = 0, hi = 0;  // the pass lengths D that any start allows
  std::int64_t baby = 0;        // states in the table; giant steps of that many
  std::optional<state_table> table;
};

// The pass length D with which candidate g's nominal pass could end at the
// seed, or -1 when none can: its word S = 16807^-D R, with D in the window
// that its table's own accepted values leave. With a of them, and f accepted
// values left in the table at the end, the states within D before the seed
// hold 1000 - a + f accepted values; f is at most a and the accepted states
// among the last longest_stay, and at most 32.
std::int64_t pass_length(const search_window& w, const generator& g,
                         value_range accepted) {
  std::int32_t a = 0;
  for (const std::int32_t v : g.table) a += v >= accepted.first && v <= accepted.last;
  const std::int32_t f = std::min(table_slots, w.recent + a);
  const std::int64_t lo = w.walk.hit[static_cast<std::size_t>(n_nominal - 1 - a)] + 1;
  const std::int64_t hi = w.walk.hit[static_cast<std::size_t>(n_nominal - a + f)];
  const std::uint32_t giant = draws_factor(w.baby);
  std::int32_t x = g.state;
  for (std::int64_t i = 0; w.lo + i * w.baby <= w.hi; ++i) {
    const std::int64_t j = w.table->find(x);
    if (j >= 0) {
      const std::int64_t d = w.lo + i * w.baby + j;
      return d >= lo && d <= hi ? d : -1;
    }
    x = moved_state(x, giant);
  }
  return -1;
}

// The candidates, in the list's order, whose nominal pass leaves the seed:
// the first alone, or every one.
std::vector<std::size_t> repeating(const std::vector<candidate>& list,
                                   const search_window& w, value_range accepted,
                                   std::int32_t seed, bool every,
                                   const search_hooks& hooks) {
  // Each candidate's generator and its pass length, if any.
  std::vector<std::int64_t> length(list.size(), -1);
  in_parallel(
      static_cast<std::int64_t>(list.size()), 4096, hooks.threads,
      [&](std::int64_t b, std::int64_t e) {
        for (std::int64_t i = b; i < e; ++i) {
          const std::time_t t = list[static_cast<std::size_t>(i)].t;
          // The table of zeros of 2^31 - 1 re-initialises in the pass: replayed.
          length[static_cast<std::size_t>(i)] =
              t == last_classic_seed ? 0 : pass_length(w, seeded_generator(t), accepted);
        }
      },
      [&](std::int64_t done) {
        if (hooks.progress)
          hooks.progress("looking up candidates", done,
                         static_cast<std::int64_t>(list.size()));
      });
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (length[i] >= 0) found.push_back(i);
  // Replayed a batch at a time, in the list's order.
  std::vector<std::size_t> matches;
  const auto batch = static_cast<std::size_t>(hooks.threads);
  std::vector<owned_ivector> values;
  for (std::size_t k = 0; k < std::min(batch, found.size()); ++k)
    values.emplace_back(1, n_nominal);
  for (std::size_t from = 0; from < found.size(); from += batch) {
    const std::size_t n = std::min(batch, found.size() - from);
    std::vector<char> repeats(n, 0);
    in_parallel(
        static_cast<std::int64_t>(n), 1, hooks.threads,
        [&](std::int64_t b, std::int64_t e) {
          for (std::int64_t k = b; k < e; ++k) {
            generator g =
                seeded_generator(list[found[from + static_cast<std::size_t>(k)]].t);
            draw_nominal_values(accepted, values[static_cast<std::size_t>(k)].get(), g);
            repeats[static_cast<std::size_t>(k)] = g.state == seed;
          }
        },
        nullptr);
    if (hooks.progress)
      hooks.progress("replaying nominal passes", static_cast<std::int64_t>(from + n),
                     static_cast<std::int64_t>(found.size()));
    for (std::size_t k = 0; k < n; ++k)
      if (repeats[k]) matches.push_back(found[from + k]);
    if (!every && !matches.empty()) break;
  }
  return matches;
}

// The seconds a search over `count` candidates takes, `by_rule` of them
// seeded by the rule for values outside 1..2^31 - 1, and the line that says
// so.
double search_seconds_for(std::size_t count, std::size_t by_rule, value_range accepted,
                          std::int32_t threads) {
  const double p = accepted_fraction(accepted);
  const double window =
      (2.0 + std::min<double>(table_slots, static_cast<double>(longest_stay) * p)) / p;
  const double replays = 1.0 + static_cast<double>(count) * window / seed_lap;
  const double giants = std::ceil((2.0 * table_slots + 1.0) / p / most_baby_steps);
  return ((last_hit + 1.0) / p * seconds_per_step +
          static_cast<double>(by_rule) * seconds_per_seeding +
          static_cast<double>(count) * giants * seconds_per_lookup +
          replays * n_nominal / p * seconds_per_draw) /
         threads;
}

std::string cost_line(const char* what, std::size_t count, double seconds,
                      std::int32_t threads, std::int32_t seed) {
  char text[256];
  std::snprintf(text, sizeof text,
                "--seed-from-report: searching %zu %s for the random number seed %ld: "
                "about %.2g s on %ld threads",
                count, what, static_cast<long>(seed), std::max(seconds, 0.01),
                static_cast<long>(threads));
  return text;
}

std::size_t by_rule(const std::vector<candidate>& list) {
  return static_cast<std::size_t>(std::count_if(
      list.begin(), list.end(),
      [](const candidate& c) { return c.t < 1 || c.t > last_classic_seed; }));
}

}  // namespace

std::vector<std::string> lines_from_seed(const std::string& report_text) {
  std::vector<std::string> lines = text_lines(report_text);
  const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with(seed_label);
  });
  return std::vector<std::string>(at, lines.end());
}

outcome<report_record> read_report_record(const std::string& path) {
  report_record r;
  report_record* record = &r;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    return failure{"--seed-from-report: cannot read " + path + ": " +
                   std::strerror(errno)};
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return failure{about_report(path, " is a directory, not a report file")};
  }
  // At most one byte more than a report can hold: /dev/zero is refused at once.
  std::string text;
  char buf[1 << 14];
  while (text.size() <= max_report_bytes) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int reason = errno;
      close(fd);
      return failure{"--seed-from-report: cannot read " + path + ": " +
                     std::strerror(reason)};
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  if (text.size() > max_report_bytes) {
    return failure{about_report(path, " is not a peakrisk report: it holds more than " +
                                          std::to_string(max_report_bytes) +
                                          " bytes, more than any report")};
  }
  bool have_start = false, have_seed = false;
  for (const std::string& line : text_lines(text)) {
    if (!have_start) {
      const std::string value = after_label(line, start_label);
      std::tm tm{};
      const char* end =
          value.empty() ? nullptr : strptime(value.c_str(), report_time_format, &tm);
      if (end != nullptr && *end == '\0') {
        record->start = tm;
        record->start_text = value;
        have_start = true;
      }
    }
    if (!have_seed) {
      const std::string value = after_label(line, seed_label);
      char* end = nullptr;
      const long long seed = value.empty() ? 0 : std::strtoll(value.c_str(), &end, 10);
      if (end != nullptr && end != value.c_str() && *end == '\0' && seed >= 1 &&
          seed <= largest_table_value) {
        record->seed = static_cast<std::int32_t>(seed);
        have_seed = true;
      }
    }
  }
  if (!(have_start && have_seed)) {
    return failure{"--seed-from-report: " + path +
                   " holds no starting time and random number seed of a peakrisk report"};
  }
  record->from_seed = lines_from_seed(text);
  return r;
}

outcome<search_result> find_seed_time(value_range accepted, const report_record& record,
                                      const search_hooks& hooks) {
  const std::vector<candidate> clock = clock_candidates(record);
  if (hooks.cost)
    hooks.cost(cost_line(
        "clock values", clock.size(),
        search_seconds_for(clock.size(), by_rule(clock), accepted, hooks.threads),
        hooks.threads, record.seed));
  search_window w;
  // A pass expected to take more than a period is not walked at all.
  if ((last_hit + 1.0) / accepted_fraction(accepted) < seed_lap)
    w.walk = walk_from(record.seed, accepted, hooks.threads, hooks.progress);
  if (w.walk.hit.size() <= last_hit) {
    char text[200];
    std::snprintf(
        text, sizeof text,
        "the allowed concentrations accept too few draws (a fraction %.3g) for "
        "the seed of a report to be found: a nominal pass takes more draws than "
        "a period of the generator",
        accepted_fraction(accepted));
    return failure{text};
  }
  w.recent = static_cast<std::int32_t>(
      std::count_if(w.walk.hit.begin(), w.walk.hit.end(),
                    [](std::int64_t d) { return d < longest_stay; }));
  w.lo = w.walk.hit[n_nominal - 1 - table_slots] + 1;
  const std::int32_t most_left = std::min(table_slots, w.recent);
  w.hi = w.walk.hit[static_cast<std::size_t>(n_nominal + most_left)];
  w.baby = std::min(w.hi - w.lo + 1, most_baby_steps);
  w.table.emplace(record.seed, w.lo, w.baby);

  search_result result;
  if (const auto found = repeating(clock, w, accepted, record.seed, false, hooks);
      !found.empty()) {
    result.match = seed_match{clock[found[0]].t, true, clock[found[0]].offset_minutes};
    return result;
  }
  const std::vector<candidate> seeds = seed_candidates();
  const double seconds =
      search_seconds_for(seeds.size(), by_rule(seeds), accepted, hooks.threads);
  char tried[160];
  std::snprintf(tried, sizeof tried,
                "any --seed from 0 to %ld or written as a date YYYYMMDD from %d to %d",
                static_cast<long>(largest_small_seed), first_date_year, last_date_year);
  if (seconds > seed_search_budget_seconds) {
    char text[256];
    std::snprintf(text, sizeof text, "; %s was not tried, which would take about %.2g s",
                  tried, seconds);
    result.tried = text;
    return result;
  }
  if (hooks.cost)
    hooks.cost(
        cost_line("--seed values", seeds.size(), seconds, hooks.threads, record.seed));
  // Every one: a narrow interval lets several seeds end their pass at one
  // state, and then the report does not tell them apart.
  const auto found = repeating(seeds, w, accepted, record.seed, true, hooks);
  if (found.size() == 1) {
    result.match = seed_match{seeds[found[0]].t, false, 0};
    return result;
  }
  for (const std::size_t i : found) result.several.push_back(seeds[i].t);
  result.tried = std::string(", nor ") + tried;
  return result;
}

std::string report_difference(const report_record& archived, const std::string& text,
                              bool whole) {
  std::vector<std::string> now = text_lines(text);
  if (whole) now = lines_from_seed(text);
  const std::vector<std::string>& then = archived.from_seed;
  // The set-up's lines follow the seed line.
  const std::size_t skip = whole ? 0 : 1;
  std::size_t k = 0;
  while (k < now.size() && k + skip < then.size() && now[k] == then[k + skip]) ++k;
  // The set-up's lines end where the report's do: a blank line before the
  // table. A report of a family run has lines more (its family and fit).
  const bool setup_ends = k + skip >= then.size() || then[k + skip].empty();
  if (k == now.size() && (whole ? k == then.size() : setup_ends)) return {};
  const std::string there =
      k + skip < then.size() ? peakrisk::quoted(then[k + skip]) : std::string("nothing");
  const bool family = k + skip < then.size() && then[k + skip].starts_with(family_label);
  return "line " + std::to_string(k + skip + 1) + " from the seed line on reads " +
         (k < now.size() ? peakrisk::quoted(now[k]) : std::string("nothing")) +
         " where the report has " + there +
         (family ? " (its run drew the years from a family: give --family as it did)"
                 : "");
}

outcome<seed_choice> seed_from_report(const std::string& report_name,
                                      const report_record& record, const run_setup& setup,
                                      value_range accepted, const search_hooks& hooks,
                                      std::string* said) {
  // A report of another input says so at once, without a search.
  if (const std::string differs =
          report_difference(record, report_setup_text(setup), false);
      !differs.empty())
    return failure{"--seed-from-report: " + report_name +
                   " comes from another input: " + differs};
  const outcome<search_result> found = find_seed_time(accepted, record, hooks);
  if (!found) return found.error();
  const std::string none = "no clock value within an hour before the starting time of " +
                           report_name + " (" + record.start_text +
                           "), under any time zone, gives its random number seed " +
                           std::to_string(record.seed) + " with this input";
  if (!found->several.empty()) {
    std::string values;
    for (std::size_t k = 0; k < found->several.size() && k < 5; ++k)
      values += (k == 0 ? "" : ", ") + std::to_string(found->several[k]);
    if (found->several.size() > 5)
      values += " and " + std::to_string(found->several.size() - 5) + " more";
    return failure{none + ", while the --seed values " + values +
                   " each give it: the report does not tell which of them seeded its run "
                   "(the narrower the interval, the less its seed tells); repeat it with "
                   "--seed and compare the reports"};
  }
  if (!found->match)
    return failure{none + found->tried +
                   ": the report comes from another input, another version, or a run "
                   "seeded by --seed with another value"};
  const seed_match& m = *found->match;
  const std::string t = std::to_string(static_cast<long long>(m.seed_time));
  *said = "\n Seed from report " + report_name + ": " +
          (m.by_clock ? "clock value " + t + " (its starting time " + record.start_text +
                            " read as " + offset_text(m.offset_minutes) + ")\n"
                      : "--seed " + t + " (the report's run was seeded by --seed " + t +
                            ", not by the clock)\n");
  return seed_choice{m.seed_time, m.by_clock ? "--seed-from-report" : "--seed",
                     record.seed};
}

step_result check_repeated(const std::string& report_name, const report_record& record,
                           const std::string& report_bytes) {
  const std::string differs = report_difference(record, report_bytes, true);
  if (differs.empty()) return std::nullopt;
  return failure{"the run from " + report_name +
                 " leaves its random number seed but writes another report: " + differs +
                 "; another seed gives that random number seed by chance, or the report "
                 "comes from another line (items 7 to 11) or version"};
}

std::string offset_text(int offset_minutes) {
  const int m = std::abs(offset_minutes);
  char buf[16];
  std::snprintf(buf, sizeof buf, "UTC%c%02d:%02d", offset_minutes < 0 ? '-' : '+', m / 60,
                m % 60);
  return buf;
}

}  // namespace peakrisk
