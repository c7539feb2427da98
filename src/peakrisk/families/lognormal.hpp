// The log-normal family: ln X normal with mean meanlog and standard
// deviation sdlog > 0.
//
// With z = (ln x - meanlog)/sdlog: F(x) = Phi(z), S(x) = Phi(-z). Phi is
// the normal distribution function of random/normal_cdf.hpp down to -2
// (within 1e-15 relative there) and phi(z) times Mills' ratio by its
// continued fraction below (that function's relative error grows to 8.9e-9
// in the tail, this one's stays within 4e-16); ln F and ln S the same way,
// without underflow. The quantile and the inverse survival function go
// through qnormal (distributions/inverse_normal.hpp, AS 241):
// quantile(p) = exp(meanlog + sdlog qnormal(p)), isf(q) = exp(meanlog -
// sdlog qnormal(q)). Measured against mpmath (the test's table, x from 1e-3
// to 1e5, p from 1e-300): F, S, ln F, ln S within 5.8e-14 relative (the
// rounding of z, magnified by |z| in the far tails), ln f within 4.8e-16,
// the quantiles within 2.4e-15; the truncated draw within 6.3e-16 and its
// log10 within 4.5e-16 absolute.
//
// The maximum-likelihood fit is closed: meanlog the mean of ln x, sdlog the
// root of the mean squared deviation (divisor n: the corrected two-pass
// variance of numeric/moment.hpp times (n - 1)/n). Standard errors: sdlog /
// sqrt(n) and sdlog / sqrt(2n) at the estimate, from the observed
// information below.
#pragma once

#include <cstdint>

#include "peakrisk/families/fit.hpp"
#include "peakrisk/families/interval.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/lanes.hpp"

namespace peakrisk {

struct lognormal_dist {
  double meanlog;
  double sdlog;
};

double log_pdf(lognormal_dist d, double x);
tail_values tails(lognormal_dist d, double x);  // the four below at once
double cdf(lognormal_dist d, double x);
double sf(lognormal_dist d, double x);
double log_cdf(lognormal_dist d, double x);
double log_sf(lognormal_dist d, double x);
double quantile(lognormal_dist d, double p);  // 0 < p < 1
double isf(lognormal_dist d, double q);       // 0 < q < 1: S(isf(q)) = q

// The distribution truncated to [lo, hi], 0 < lo, ready to draw from.
struct lognormal_interval {
  lognormal_dist d;
  interval_mass m;
  double log10_lo, log10_hi;
};
lognormal_interval truncate(lognormal_dist d, double lo, double hi);

// The year of uniform u (interval.hpp): exp(meanlog + sdlog z) with z =
// qnormal(p) or -qnormal(q), clamped to [lo, hi]; its decimal logarithm
// (meanlog + sdlog z) / ln 10 without an exp and a log, clamped to
// [log10 lo, log10 hi].
double draw(const lognormal_interval& t, double u);
double draw_log10(const lognormal_interval& t, double u);
// x[i] = draw(t, u[i]), draw_log10, i = 1..count; x may be u.
void draws(lane_path path, const lognormal_interval& t, std::int32_t count, dvec u,
           dvec x);
void draws_log10(lane_path path, const lognormal_interval& t, std::int32_t count, dvec u,
                 dvec x);

// The fit of x[1..n], n >= 1, every x[i] > 0 (any order).
family_fit fit_lognormal(lane_path path, std::int32_t n, dvec x);
inline lognormal_dist lognormal_of(const family_fit& f) {
  return {f.parameters[0], f.parameters[1]};
}
double log_likelihood(lognormal_dist d, std::int32_t n, dvec x);

// The observed information (minus the Hessian of the log-likelihood) at d,
// row-major 2 x 2 into info[0..3].
void observed_information(lognormal_dist d, std::int32_t n, dvec x, double* info);

}  // namespace peakrisk
