// Rounding of a fractional rank to an index.
//
// This is the system's own lround, distinct from the standard library's
// function of that name (which rounds halves away from zero): always call it
// as peakrisk::lround.
#pragma once

#include <cstdint>

namespace peakrisk {

// The nearest integer to x, an exact half going down (2.5 -> 2, -2.5 -> -3).
// Results beyond the 32-bit range saturate; a NaN gives 0.
std::int32_t lround(double x);

}  // namespace peakrisk
