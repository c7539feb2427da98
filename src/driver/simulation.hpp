// The nested Monte Carlo loop and the percentile file.
//
// Each of n_outer realizations bootstraps the record, re-estimates its tail,
// draws a correlated slope and intercept, and makes n_inner accepted
// concentrations into risks; of its risks only the five percentiles of
// percentile_levels (rows 1-5) and the mean (row 6) survive, in its column of
// the percentile matrix. Afterwards each row is sorted on its own and the
// percentile file is written.
#pragma once

#include <cstdint>

#include "driver/run_state.hpp"
#include "numeric/arrays.hpp"

namespace peakrisk {

inline constexpr double percentile_levels[6] = {0.0, 0.05, 0.25,
                                                0.5, 0.75, 0.95};  // 1..5
inline constexpr std::int32_t n_statistics = 6;
inline constexpr std::int32_t progress_every = 250;
inline constexpr std::int32_t n_percentile_lines = 999;

// Runs the loop into pct (rows 1..6, columns 1..n_outer) with the risks array
// (1..n_inner) as work space, records the start time and the seed in state,
// prints the progress lines and "\n Sorting ...", sorts the rows and writes
// the percentile file.
void run_nested_loop(const run_setup& setup, run_state_t* state, dmat pct, dvec risks,
                     std::int32_t* generator);

// One realization's statistics from its risks[1..n]: the mean into
// column[6], then, after sorting the risks, the five percentiles into
// column[1..5].
void realization_statistics(dvec risks, std::int32_t n, double column[7]);

// Writes the 999 lines of the percentile file from the sorted matrix.
void write_percentile_file(std::FILE* out, dmat pct, std::int32_t n_outer);

}  // namespace peakrisk
