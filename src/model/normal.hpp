// Standard normal deviates (Marsaglia's polar method, the second deviate of
// each pair cached for the next call, whoever makes it) and the correlated
// draw of the probit slope and intercept.
#pragma once

#include <cstdint>

#include "numeric/arrays.hpp"

namespace peakrisk {

// One standard normal deviate.
double normal_deviate(std::int32_t* state);

// A (slope, intercept) pair from the bivariate normal distribution with the
// given means, standard errors and correlation rho (|rho| <= 1):
//   z1, z2 = two deviates, z1 first
//   slope     = z1 * slope_se + slope
//   intercept = sqrt(1 - rho*rho) * (z2 * intercept_se) + (rho * intercept_se * z1 +
//   intercept)
void draw_dose_response(double slope, double slope_se, double intercept,
                        double intercept_se, double rho, double* out_slope,
                        double* out_intercept, std::int32_t* state);

// draw_dose_response with the five parameters taken from columns 1 to 5 of
// row `row` of params.
void draw_dose_response_row(dmat params, std::int32_t row, double* out_first,
                            double* out_second, std::int32_t* state);

}  // namespace peakrisk
