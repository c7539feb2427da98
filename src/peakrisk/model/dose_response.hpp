// The probit dose-response line, and the correlated draw of its slope and
// intercept from two standard normal deviates. Each draw takes a generator
// value or, through the process-wide generator, a state word (not
// re-entrant; see random/uniform.hpp).
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

// The risk of concentration c under the line: normal_cdf(log10(c) * slope +
// intercept), with no offset of 5 on the probit.
double probit_risk(double c, double slope, double intercept);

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
                        double* out_intercept, generator& g);
void draw_dose_response(double slope, double slope_se, double intercept,
                        double intercept_se, double rho, double* out_slope,
                        double* out_intercept, std::int32_t* state);

// draw_dose_response with the five parameters taken from columns 1 to 5 of
// row `row` of params; the first value takes the slope's place, the second
// the intercept's.
void draw_dose_response_row(dmat params, std::int32_t row, double* out_first,
                            double* out_second, generator& g);
void draw_dose_response_row(dmat params, std::int32_t row, double* out_first,
                            double* out_second, std::int32_t* state);

}  // namespace peakrisk
