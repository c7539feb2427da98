// The records of tests/data/site_reference.txt (6, 20, 50 and 200 peaks)
// with what a run must compute from them, as make_site_reference.py
// computed it independently, and the site file of each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peakrisk_test {

struct site_reference {
  std::string name, units;
  std::int32_t tail = 0, first_year = 0, outer = 0, inner = 0;
  std::int64_t seed = 0;
  double intercept = 0, intercept_se = 0, slope = 0, slope_se = 0, correlation = 0;
  double minimum = 0, maximum = 0;
  std::vector<double> peaks, sorted;  // in the file's order; sorted
  double mean = 0, variance = 0, scale = 0;
  struct quantile {
    std::int32_t value;
    double concentration;
  };
  std::vector<quantile> quantiles;
  struct range {
    double lo, hi;
    std::int32_t first, last;
  };
  std::vector<range> ranges;
  struct dose {
    std::int32_t line;
    std::string text;  // as the dose-risk file writes it
    double risk;
  };
  std::vector<dose> doses;
  double resample_mean = 0, resample_scale = 0, resample_max = 0;
};

std::vector<site_reference> site_references();

// The case's site file: its set-up, the years from first_year on, the
// outputs named after the case.
std::string site_file_of(const site_reference& c);

}  // namespace peakrisk_test
