// Standard normal deviates by Marsaglia's polar method, and the correlated
// draw of the probit slope and intercept.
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

#include "numeric/arrays.hpp"

namespace peakrisk {

// One standard normal deviate.
double normal_deviate(std::int32_t* state);

// A (slope, intercept) pair from the bivariate normal distribution with the
// given means, standard errors and correlation rho, which must satisfy
// |rho| <= 1 (the set-up refuses other values):
//   z1, z2 = two deviates, z1 first
//   slope     = z1 * slope_se + slope
//   intercept = sqrt(1 - rho*rho) * (z2 * intercept_se)
//               + (rho * intercept_se * z1 + intercept)
// in exactly that grouping. With an empty cache on entry z1 and z2 are the
// two halves of one polar pair.
void draw_dose_response(double slope, double slope_se, double intercept,
                        double intercept_se, double rho, double* out_slope,
                        double* out_intercept, std::int32_t* state);

// draw_dose_response with the five parameters taken from columns 1 to 5 of
// row `row` of params; the first value takes the slope's place, the second
// the intercept's.
void draw_dose_response_row(dmat params, std::int32_t row, double* out_first,
                            double* out_second, std::int32_t* state);

}  // namespace peakrisk
