#include "peakrisk/distributions/conversions.hpp"

#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk {

void lognormal_params(double mean, double sd, double* mu, double* sigma) {
  const double ratio = sd / mean;
  const double rr = ratio * ratio;
  *mu = portable_log(mean / std::sqrt(1.0 + rr));
  // ln(1 + rr) from rr itself: 1 + rr would keep only the digits of rr above
  // 2^-53 (a relative error of 1e-4 in sigma^2 at sd/mean = 1e-6).
  *sigma = std::sqrt(portable_log1p(rr));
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
