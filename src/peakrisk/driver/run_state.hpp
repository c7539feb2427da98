// What one run owns: the set-up that its input file gives, and the state that
// its report writer reads besides its arguments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "peakrisk/numeric/owned.hpp"

namespace peakrisk {

inline constexpr std::int32_t n_peaks = 36;     // yearly peaks in the record
inline constexpr std::int32_t n_tail = 3;       // largest peaks replaced by the tail
inline constexpr std::int32_t min_outer = 501;  // the percentile file's first index is 1
inline constexpr std::int32_t min_inner = 11;   // the 5th percentile's index is 1

// The items of the input file, checked, and the record read from it.
struct run_setup {
  std::string title;
  std::string dose_risk_name;
  std::string percentile_name;
  std::string report_name;
  std::int32_t n_outer = 0;  // outer, uncertainty realizations
  std::int32_t n_inner = 0;  // inner, variability simulations per realization
  double intercept = 0.0;
  double intercept_se = 0.0;
  double slope = 0.0;
  double slope_se = 0.0;
  double rho = 0.0;
  double min_conc = 0.0;
  double max_conc = 0.0;
  owned_dvector peaks{1, n_peaks};  // sorted ascending once read
  double peak_mean = 0.0;
  double peak_variance = 0.0;
  std::int32_t batch = 0;
};

// An output that an option of the command line asks for (results.hpp).
struct further_output {
  const char* what = "";  // its kind, as messages name it
  std::string name;       // empty when not asked for
  std::FILE* file = nullptr;
};

// One run: its set-up, its open files, when its nested loop ran and the
// generator state it started from.
struct run_state_t {
  run_setup setup;
  // The clock reading that seeded the generator (or --seed's T in its
  // place): with the input file it repeats the run exactly.
  std::time_t seed_time = 0;
  // Where seed_time came from: "clock", "--seed" or "--seed-from-report".
  const char* seed_source = "clock";
  std::FILE* input = nullptr;
  std::FILE* dose_risk = nullptr;
  std::FILE* percentile = nullptr;
  std::FILE* report = nullptr;
  further_output html{"HTML report", {}, nullptr};
  further_output json{"JSON results", {}, nullptr};
  further_output realizations{"realizations file", {}, nullptr};
  std::time_t start_time = 0;
  std::time_t finish_time = 0;
  std::int32_t recorded_seed = 0;  // the generator state after the nominal pass
};

// The program's run. Only run_program and the four-argument write_report use
// it; everything else takes the state it works on as an argument.
extern run_state_t run_state;

}  // namespace peakrisk
