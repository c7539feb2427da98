// The nested Monte Carlo loop and the percentile file.
//
// Each of n_outer realizations bootstraps the record, re-estimates its tail,
// draws a correlated slope and intercept, and makes n_inner accepted
// concentrations into risks; of its risks only the five percentiles of
// percentile_levels (rows 1-5) and the mean (row 6) survive, in its column of
// the percentile matrix. Afterwards each row is sorted on its own and the
// percentile file is written.
//
// All random draws come from one generator state in one fixed order, so the
// stream part of a realization (bootstrap, tail, slope and intercept, the
// table values of its accepted concentrations) is one serial chain, the
// drawing. What follows (the concentrations, their logarithms, the risks,
// the mean, the percentiles) depends on nothing else: finishing. With worker
// threads the calling thread draws while the workers finish, and finishes
// realizations itself whenever every slot in flight is taken; every value,
// and so every byte written, is the same for any number of workers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "peakrisk/driver/run_state.hpp"
#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

inline constexpr double percentile_levels[6] = {0.0, 0.05, 0.25,
                                                0.5, 0.75, 0.95};  // 1..5
inline constexpr std::int32_t n_statistics = 6;
inline constexpr std::int32_t progress_every = 250;
inline constexpr std::int32_t n_percentile_lines = 999;

// What the loop keeps of every realization besides its column of the
// percentile matrix, for the outputs that describe the realizations one by
// one. The caller owns every array; element or column j receives realization
// j. Keeping it changes nothing that the loop writes.
struct realization_log {
  dvec slope;           // 1..n_outer: the drawn probit slope
  dvec intercept;       // 1..n_outer: the drawn probit intercept
  dvec resample_mean;   // 1..n_outer: mean of the bootstrapped record
  dvec resample_scale;  // 1..n_outer: its tail scale
  dvec resample_max;    // 1..n_outer: its largest peak
  dmat statistics;      // rows 1..6, columns 1..n_outer: the percentile matrix
                        // before its rows are sorted
  // Further percentiles of each realization's risks, found by the same exact
  // selection: row g of grid holds the risk at rank grid_rank(n_inner,
  // grid_levels[g - 1]) of the sorted risks. n_grid = 0 keeps none.
  std::int32_t n_grid = 0;
  const double* grid_levels = nullptr;  // n_grid levels in (0, 1), ascending
  dmat grid;                            // rows 1..n_grid, columns 1..n_outer
};

// The rank of level q among n sorted risks: lround(n q), kept within 1..n.
std::int32_t grid_rank(std::int32_t n, double q);

struct loop_options {
  // Sort all risks of a realization and read the percentiles off the sorted
  // array, instead of selecting them (same values, slower; kept to verify).
  bool full_sort = false;
  // Worker threads that finish the realizations; 0: the calling thread does
  // everything. A worker that finds nothing to finish spins for a while,
  // then sleeps until another worker wakes it; the drawing thread makes no
  // system call for them.
  std::int32_t workers = 0;
  // Where to keep the realizations one by one; none when null.
  realization_log* log = nullptr;
};

// Runs the loop into pct (rows 1..6, columns 1..n_outer), records the start
// time and the seed in state, prints the progress lines and "\n Sorting ...",
// sorts the rows and writes the percentile file. The loop allocates its own
// work space (the resample of the record, the risks of a realization) once.
void run_nested_loop(run_state_t* state, dmat pct, std::int32_t* generator,
                     const loop_options& options = {});

// The bytes that the loop allocates for its counts and workers (the
// percentile matrix, the sort of its rows, the risks, the selection's
// buffers and the workers' realizations in flight); a realization log is
// the caller's.
std::uint64_t loop_bytes(std::int32_t n_outer, std::int32_t n_inner,
                         std::int32_t workers);

// The percentile ranks of n risks: lround(n * level) for the five levels.
void percentile_ranks(std::int32_t n, std::int32_t ranks[5]);

// One realization's statistics from its risks[1..n], which it rearranges:
// the mean (summed in index order) into column[6], the risks at the five
// ranks of the sorted order into column[1..5].
void realization_statistics(dvec risks, std::int32_t n, const std::int32_t ranks[5],
                            bool full_sort, double column[7]);

// The mean of risks[1..n], summed in index order as moment sums it.
double realization_mean(dvec risks, std::int32_t n);

// What the drawing hands over for realization j: its bootstrapped record,
// the record's tail scale, the drawn slope and intercept, and the generator's
// table values of its n_inner accepted concentrations. The caller owns both
// arrays.
struct realization_draw {
  dvec record;  // 1..36, sorted
  ivec values;  // 1..n_inner
  double scale = 0.0;
  double slope = 0.0;
  double intercept = 0.0;
};

// The serial part of realization j: bootstrap, tail, slope and intercept, the
// progress line, the range of accepted table values (or the end of the run
// when it is empty) and the accepted values themselves. With a log, the
// realization's inputs go into its element j.
void draw_realization(const run_setup& setup, std::int32_t j, realization_draw* draw,
                      std::int32_t* generator, realization_log* log = nullptr);

// The column of the sorted matrix that line g of the percentile file shows:
// lround(n_outer * (g / 1000.0)).
std::int32_t percentile_line_column(std::int32_t n_outer, std::int32_t g);

// Writes the 999 lines of the percentile file from the sorted matrix.
void write_percentile_file(std::FILE* out, dmat pct, std::int32_t n_outer);

}  // namespace peakrisk
