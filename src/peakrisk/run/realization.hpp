// One realization of the uncertain inputs, in its two parts.
//
// All random draws come from one generator in one fixed order, so the
// stream part of a realization (bootstrap, tail, slope and intercept, the
// table values of its accepted concentrations) is one serial chain: the
// drawing. What follows (the concentrations, their logarithms, the risks,
// the mean, the percentiles) depends on nothing else: finishing, which any
// thread may do.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/lanes.hpp"
#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/family_years.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/run/statistics.hpp"

namespace peakrisk {

// What the loop keeps of every realization besides its column of the
// percentile matrix, for the outputs that describe the realizations one by
// one. The caller owns every array; element or column j receives realization
// j. Keeping it changes nothing that the loop computes.
struct realization_log {
  dvec slope;               // 1..n_outer: the drawn probit slope
  dvec intercept;           // 1..n_outer: the drawn probit intercept
  dvec resample_mean;       // 1..n_outer: mean of the bootstrapped record
  dvec resample_scale;      // 1..n_outer: its tail scale
  dvec resample_max;        // 1..n_outer: its largest peak
  dvec resample_threshold;  // 1..n_outer: where its tail begins, x[n - tail]
  dmat statistics;          // rows 1..6, columns 1..n_outer: the percentile matrix
                            // before its rows are sorted
  // Further percentiles of each realization's risks, found by the same exact
  // selection: row g of grid holds the risk at rank grid_rank(n_inner,
  // grid_levels[g - 1]) of the sorted risks. n_grid = 0 keeps none.
  std::int32_t n_grid = 0;
  const double* grid_levels = nullptr;  // n_grid levels in (0, 1), ascending
  dmat grid;                            // rows 1..n_grid, columns 1..n_outer
  // The years above each target: row t of above counts the realization's
  // risks that exceed targets[t - 1]. n_targets = 0 counts none.
  std::int32_t n_targets = 0;
  const double* targets = nullptr;
  imat above;  // rows 1..n_targets, columns 1..n_outer
  // Each resample's fitted distribution: row g of fit holds its
  // concentration at cumulative probability fit_levels[g - 1]. n_fit = 0
  // keeps none.
  std::int32_t n_fit = 0;
  const double* fit_levels = nullptr;  // n_fit levels in (0, 1)
  dmat fit;                            // rows 1..n_fit, columns 1..n_outer
  // The distribution-free 95 % intervals (order statistics, as for the
  // report's table) of each realization's 5th and 95th percentiles over its
  // n_inner years: rows 1 and 2 the lower and upper end for the 5th, rows 3
  // and 4 for the 95th. Kept when has_bounds.
  bool has_bounds = false;
  dmat bounds;  // rows 1..4, columns 1..n_outer
  // A family run's fit of each resample (run/family_years.hpp): row p holds
  // its p-th parameter, in the family's order. n_parameters = 0 keeps none.
  std::int32_t n_parameters = 0;
  dmat parameters;  // rows 1..n_parameters, columns 1..n_outer
};

// The most targets whose exceedances a run counts.
inline constexpr std::int32_t max_targets = 16;

// What a realization log keeps beyond the inputs and the statistics.
struct log_contents {
  std::vector<double> grid_levels;
  std::vector<double> targets;
  std::vector<double> fit_levels;
  bool bounds = false;
  std::int32_t parameters = 0;  // a family run's parameters per resample
};

// The storage of a realization log over n_outer realizations.
struct realization_store {
  realization_store(std::int32_t n_outer, log_contents contents);
  realization_store(const realization_store&) = delete;  // log points into it
  realization_store& operator=(const realization_store&) = delete;
  std::int32_t n_outer;
  log_contents contents;
  owned_dvector slope, intercept, resample_mean, resample_scale, resample_max,
      resample_threshold;
  owned_dmatrix statistics, grid;
  owned_imatrix above;
  owned_dmatrix fit, bounds, parameters;
  realization_log log;
};

// The bytes of a realization_store.
std::uint64_t realization_store_bytes(std::int32_t n_outer, const log_contents& contents);

// Realizations 1..n of `from` copied into `to` (n at most both counts).
void copy_realizations(const realization_store& from, realization_store& to,
                       std::int32_t n);

// The draw of one realization: its bootstrapped record, the record's tail
// scale, the drawn slope and intercept, and the generator's table values of
// its n_inner accepted concentrations.
struct realization_draw {
  realization_draw(std::int32_t n_peaks, std::int32_t n_inner);
  owned_dvector record;  // 1..n_peaks, sorted
  owned_ivector values;  // 1..n_inner
  double scale = 0.0;
  double slope = 0.0;
  double intercept = 0.0;
};

// The serial part of realization j, in two steps (the progress of a run is
// told between them): first its inputs, the bootstrap, its tail scale, the
// slope and intercept (into the log's element j, with a log), which fail
// when the drawn line is not finite; then the range of accepted table
// values and the accepted values themselves, which fail when the resample
// cannot reach the allowed interval.
step_result draw_inputs(const run_setup& setup, std::int32_t j, realization_draw& draw,
                        generator& g, realization_log* log);
step_result draw_values(const run_setup& setup, std::int32_t j, realization_draw& draw,
                        generator& g);

// What finishing a realization takes besides its own draw.
struct finish_plan {
  std::int32_t n_inner = 0;
  std::int32_t n_peaks = 0;
  std::int32_t tail = 0;
  std::int32_t ranks[n_percentiles] = {};
  bool full_sort = false;
  // The path of the risks, their probits, the counts above the targets: one
  // the processor has (every path gives the same bits).
  lane_path lanes = lane_path::scalar;
  dmat pct;  // rows 1..6: column j receives realization j
  realization_log* log = nullptr;
  // The log's further order statistics (its grid, then its bounds):
  // ascending ranks per matrix, and where each value goes.
  struct further_rank {
    std::int32_t rank;
    dmat matrix;
    std::int32_t row;
  };
  std::vector<further_rank> further;
  std::vector<std::int32_t> further_ranks;  // their ranks alone, in that order
  // Without the full sort, the five ranks and the further ones in one
  // ascending list, and where in it each of them stands.
  std::vector<std::int32_t> merged_ranks;
  std::int32_t statistic_at[n_percentiles] = {};
  std::vector<std::int32_t> further_at;
  // A family run: the record's fit, the interval, and where each
  // realization's fit flags go (element j; none when null).
  bool family = false;
  family_years record;
  double lo = 0.0, hi = 0.0;
  std::uint32_t* fit_flags = nullptr;
};

finish_plan make_plan(const run_setup& setup, dmat pct, bool full_sort, lane_path lanes,
                      realization_log* log);

// The finishing work's path: the one asked for, else the widest the
// processor has. A failure for a path the processor lacks (never a silent
// fall back to another); the plan refuses it before any run starts.
outcome<lane_path> finishing_lanes(std::optional<lane_path> asked);

// The rest of realization j: its risks into risks[1..n_inner] (work space),
// its statistics into column j of the plan's matrix, what the log keeps of
// it into the log's column j. `found` is the finisher's own work space for
// the further order statistics.
void finish_realization(const realization_draw& draw, dvec risks, const finish_plan& plan,
                        std::int32_t j, std::vector<double>& found);

}  // namespace peakrisk
