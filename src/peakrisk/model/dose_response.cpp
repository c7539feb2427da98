/*
 * Turns a concentration into a risk on a probit line, and two normal deviates into a correlated
 * slope and intercept for such a line; the overloads taking a state word run the generator ones
 * through on_word, so each formula stands once.
 */
#include "peakrisk/model/dose_response.hpp"

#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/random/internal/word_generator.hpp"
#include "peakrisk/random/normal.hpp"
#include "peakrisk/random/normal_cdf.hpp"

namespace peakrisk {

// c must be above zero for the logarithm; c = 100, slope 2 and intercept -4 give a probit of 0, a
// risk of one half.
double probit_risk(double c, double slope, double intercept) {
  return normal_cdf(portable_log10(c) * slope + intercept);
}

// Sharing z1 correlates the pair, and the squared weights of z1 and z2 sum to one, so the
// intercept keeps its standard error: rho = 0.6 weights them 0.6 and 0.8.
void draw_dose_response(double slope, double slope_se, double intercept,
                        double intercept_se, double rho, double* out_slope,
                        double* out_intercept, generator& g) {
  // Separate statements fix the order of the draws; swapping them would change the results of a
  // given seed.
  const double z1 = normal_deviate(g);
  const double z2 = normal_deviate(g);
  *out_slope = z1 * slope_se + slope;
  *out_intercept = std::sqrt(1.0 - rho * rho) * (z2 * intercept_se) +
                   (rho * intercept_se * z1 + intercept);
}

void draw_dose_response(double slope, double slope_se, double intercept,
                        double intercept_se, double rho, double* out_slope,
                        double* out_intercept, std::int32_t* state) {
  on_word(state, [&](generator& g) {
    // g is a generator, not a pointer, so this picks the overload above and does not recurse.
    draw_dose_response(slope, slope_se, intercept, intercept_se, rho, out_slope,
                       out_intercept, g);
  });
}

void draw_dose_response_row(dmat params, std::int32_t row, double* out_first,
                            double* out_second, generator& g) {
  const dvec p = params[row];
  // The columns run mean, standard error, mean, standard error, correlation.
  draw_dose_response(p[1], p[2], p[3], p[4], p[5], out_first, out_second, g);
}

void draw_dose_response_row(dmat params, std::int32_t row, double* out_first,
                            double* out_second, std::int32_t* state) {
  on_word(state, [&](generator& g) {
    draw_dose_response_row(params, row, out_first, out_second, g);
  });
}

}  // namespace peakrisk
