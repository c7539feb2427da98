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
// accepted concentrations) is one serial chain. What follows an accepted
// concentration (its logarithm, the risk, the mean, the percentiles) depends
// on nothing else, so worker threads may finish realizations while the
// calling thread draws the next ones; every value, and so every byte written,
// is the same for any number of workers.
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

struct loop_options {
  // Sort all risks of a realization and read the percentiles off the sorted
  // array, instead of selecting them (same values, slower; kept to verify).
  bool full_sort = false;
  // Worker threads that finish the realizations; 0: the calling thread does
  // everything.
  std::int32_t workers = 0;
};

// Runs the loop into pct (rows 1..6, columns 1..n_outer), records the start
// time and the seed in state, prints the progress lines and "\n Sorting ...",
// sorts the rows and writes the percentile file. The loop allocates its own
// work space (the resample of the record, the risks of a realization) once.
void run_nested_loop(run_state_t* state, dmat pct, std::int32_t* generator,
                     const loop_options& options = {});

// The percentile ranks of n risks: lround(n * level) for the five levels.
void percentile_ranks(std::int32_t n, std::int32_t ranks[5]);

// One realization's statistics from its risks[1..n], which it rearranges:
// the mean (summed in index order) into column[6], the risks at the five
// ranks of the sorted order into column[1..5].
void realization_statistics(dvec risks, std::int32_t n, const std::int32_t ranks[5],
                            bool full_sort, double column[7]);

// The serial part of realization j: bootstrap of the record into
// resample[1..36], its tail, the drawn slope and intercept, the progress
// line, and n accepted concentrations into conc[1..n].
void draw_realization(const run_setup& setup, dvec resample, std::int32_t j,
                      std::int32_t n, dvec conc, double* slope, double* intercept,
                      std::int32_t* generator);

// Writes the 999 lines of the percentile file from the sorted matrix.
void write_percentile_file(std::FILE* out, dmat pct, std::int32_t n_outer);

}  // namespace peakrisk
