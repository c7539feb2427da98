// The console echo of the run's set-up, and the peak table that the echo and
// the report share.
#pragma once

#include <cstdio>

#include "peakrisk/driver/run_state.hpp"
#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// Twelve rows "\n %4ld %8.3lf     %4ld %8.3lf     %4ld %8.3lf", running across:
// row r shows positions 3r-2, 3r-1 and 3r of peaks[1..36].
void write_peak_table(std::FILE* out, dvec peaks);

// Title, output files, counts and the heading of the dose-response parameters.
void echo_block_a(const run_setup& setup);

// Slope, intercept and rho.
void echo_block_b(const run_setup& setup);

// The sorted record, its mean and variance, the allowed interval.
void echo_block_c(const run_setup& setup);

}  // namespace peakrisk
