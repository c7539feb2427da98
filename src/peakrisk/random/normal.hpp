// Standard normal deviates by Marsaglia's polar method.
//
// A polar pair takes two uniform draws, x first (both mapped to 2u - 1),
// rejecting the pair while s = x^2 + y^2 is 0 or at least 1; it gives y * f at
// once and caches x * f, f = sqrt(-2 ln s / s). The method is exact; the
// deviates carry only the rounding of the log and the square root. The next
// call gets the cached value and draws nothing; a re-initialisation of the
// uniform generator leaves the cache alone.
#pragma once

#include <cstdint>

#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

// One standard normal deviate; the cache is g's.
double normal_deviate(generator& g);

// The state-word form: the cache is the process-wide generator's, so the next
// call, whatever state word it passes, gets the cached value. Not re-entrant.
double normal_deviate(std::int32_t* state);

}  // namespace peakrisk
