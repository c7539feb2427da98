// Standard normal deviates by Marsaglia's polar method.
//
// A polar pair takes two uniform draws, x first (both mapped to 2u - 1),
// rejecting the pair while s = x^2 + y^2 is 0 or at least 1; it gives y * f at
// once and caches x * f, f = sqrt(-2 ln s / s). The method is exact; the
// deviates carry only the rounding of the log and the square root. The cache
// is module-level: the next call, whatever state word it passes, gets the
// cached value and draws nothing, and a re-initialisation of the uniform
// generator leaves it alone. Not reentrant.
#pragma once

#include <cstdint>

namespace peakrisk {

// One standard normal deviate.
double normal_deviate(std::int32_t* state);

}  // namespace peakrisk
