// The log-normal family: ln X normal with mean meanlog and standard
// deviation sdlog > 0.
//
// With z = (ln x - meanlog)/sdlog: F(x) = Phi(z), S(x) = Phi(-z), by the
// normal distribution function of random/normal_cdf.hpp (absolute error
// 2.2e-16; relative error of a tail below 1e-15 to |z| = 2, 2.5e-13 at 4 and
// at most 8.9e-9 near |z| = 7.07, that function's own accuracy). ln F and ln S
// take ln Phi(z) by the asymptotic series beyond |z| = 37, where Phi
// underflows the normal cdf's range: ln Phi(z) = -z^2/2 - ln(-z) - ln(2 pi)/2
// + ln(1 - 1/z^2 + 3/z^4 - ...), seven terms, below 1e-16 relative there.
// The quantile and the inverse survival function go through qnormal
// (distributions/inverse_normal.hpp, AS 241, about 1e-16 relative in both
// tails): quantile(p) = exp(meanlog + sdlog qnormal(p)), isf(q) =
// exp(meanlog - sdlog qnormal(q)).
//
// The maximum-likelihood fit is closed: meanlog the mean of ln x, sdlog the
// root of the mean squared deviation (divisor n), both by the corrected
// two-pass sums. Standard errors: sdlog / sqrt(n) and sdlog / sqrt(2n) at
// the estimate, from the observed information below.
#pragma once

#include <cstdint>

#include "peakrisk/families/fit.hpp"
#include "peakrisk/families/interval.hpp"
#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

struct lognormal_dist {
  double meanlog;
  double sdlog;
};

double log_pdf(lognormal_dist d, double x);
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
void draws(const lognormal_interval& t, std::int32_t count, dvec u, dvec x);
void draws_log10(const lognormal_interval& t, std::int32_t count, dvec u, dvec x);

// The fit of x[1..n], n >= 1, every x[i] > 0 (any order).
family_fit fit_lognormal(std::int32_t n, dvec x);
inline lognormal_dist lognormal_of(const family_fit& f) {
  return {f.parameters[0], f.parameters[1]};
}
double log_likelihood(lognormal_dist d, std::int32_t n, dvec x);

// The observed information (minus the Hessian of the log-likelihood) at d,
// row-major 2 x 2 into info[0..3].
void observed_information(lognormal_dist d, std::int32_t n, dvec x, double* info);

}  // namespace peakrisk
