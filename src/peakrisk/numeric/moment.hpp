// Sample mean and variance of a one-based double vector.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// Mean and variance (divisor n - 1) of data[1..n], by the corrected two-pass
// formula: the second pass also sums the deviations from the stored mean and
// subtracts the square of that sum / n, which removes the rounding error of
// the mean. Sums run in index order. n below 2 ends the run with
// "n must be at least 2 in moment", storing nothing.
void moment(dvec data, std::int32_t n, double* mean, double* variance);

}  // namespace peakrisk
