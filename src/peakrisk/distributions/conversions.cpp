/*
 * Inverts the moment formulas of two distributions in closed form, writing the results through the
 * caller's pointers.
 */
#include "peakrisk/distributions/conversions.hpp"

#include <cmath>

namespace peakrisk {

void lognormal_params(double mean, double sd, double* mu, double* sigma) {
  const double ratio = sd / mean;
  const double w = 1.0 + ratio * ratio;
  *mu = std::log(mean / std::sqrt(w));
  *sigma = std::sqrt(std::log(w));
}

void beta_params(double mean, double sd, double lo, double hi, double* alpha,
                 double* beta) {
  const double v = sd * sd;
  const double m = mean * mean - mean * lo - mean * hi + v + lo * hi;
  // Negative for lo < hi, as m is for valid moments. Mean 0.5 and sd 0.25 on [0, 1] give m =
  // -0.1875, den = -0.0625 and both shapes 1.5.
  const double den = (lo - hi) * v;
  *alpha = (mean - lo) * m / den;
  *beta = -(mean - hi) * m / den;
}

}  // namespace peakrisk
