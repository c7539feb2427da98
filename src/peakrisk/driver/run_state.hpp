// What one run owns and shares with its report writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

inline constexpr std::int32_t n_peaks = 36;     // yearly peaks in the record
inline constexpr std::int32_t n_tail = 3;       // largest peaks replaced by the tail
inline constexpr std::int32_t min_outer = 501;  // the percentile file's first index is 1
inline constexpr std::int32_t min_inner = 11;   // the 5th percentile's index is 1

// The values of one run that the report writer reads besides its arguments.
struct run_state_t {
  std::int32_t n_outer = 0;
  std::int32_t n_inner = 0;
  std::FILE* input = nullptr;
  std::FILE* dose_risk = nullptr;
  std::FILE* percentile = nullptr;
  std::FILE* report = nullptr;
  std::time_t start_time = 0;
  std::time_t finish_time = 0;
  std::int32_t recorded_seed = 0;
};

// The run's instance, owned by the driver for the whole run.
extern run_state_t run_state;

// The set-up that the input file gives, and the record read from it.
struct run_setup {
  std::string title;
  std::string dose_risk_name;
  std::string percentile_name;
  std::string report_name;
  double intercept = 0.0;
  double intercept_se = 0.0;
  double slope = 0.0;
  double slope_se = 0.0;
  double rho = 0.0;
  double min_conc = 0.0;
  double max_conc = 0.0;
  dvec peaks;     // 1..36, sorted ascending once read
  dvec resample;  // 1..36, one bootstrap resample per realization
  double peak_mean = 0.0;
  double peak_variance = 0.0;
  std::int32_t batch = 0;
};

}  // namespace peakrisk
