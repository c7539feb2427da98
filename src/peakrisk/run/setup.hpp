// What one run is asked to do, whichever input form said it, and the peak
// record with what every pass derives from it, computed once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "peakrisk/families/fit.hpp"
#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

inline constexpr std::int32_t min_outer = 501;  // the percentile file's first column is 1
inline constexpr std::int32_t min_inner = 11;   // the 5th percentile's rank is 1
inline constexpr std::int32_t default_tail = 3;

// The record sorted ascending, its mean and variance (moment) and the scale
// of its exponential tail over the `tail` largest peaks.
struct peak_record {
  std::vector<double> sorted;  // one-based: [1..n], [0] unused
  std::int32_t n = 0;
  std::int32_t tail = default_tail;
  double mean = 0.0;
  double variance = 0.0;
  double scale = 0.0;
  dvec x() const;  // sorted[1..n] as a one-based view
};

// The record of the peaks, in any order; 1 <= tail < peaks.size() and at
// least one peak are the caller's duty.
peak_record make_record(const std::vector<double>& peaks, std::int32_t tail);

struct run_setup {
  std::string title;
  std::int32_t n_outer = 0;  // outer, uncertainty realizations
  std::int32_t n_inner = 0;  // inner, variability simulations per realization
  double intercept = 0.0;
  double intercept_se = 0.0;
  double slope = 0.0;
  double slope_se = 0.0;
  double rho = 0.0;
  double min_conc = 0.0;
  double max_conc = 0.0;
  peak_record record;
  // The distribution of a year's peak (run/family_years.hpp): the record
  // with its exponential tail, or a parametric family fitted to each
  // realization's resample.
  family model = family::empirical_tail;
};

// Whether two set-ups say the same, every number to the bit (so that -0.0
// and 0.0 differ, as the echo shows them).
bool same_setup(const run_setup& a, const run_setup& b);

}  // namespace peakrisk
