// The two-parameter Weibull family: F(x) = 1 - exp(-(x/scale)^shape), x >= 0.
//
// With t = (x/scale)^shape (portable_pow of the quotient): S = exp(-t),
// ln S = -t exactly as t is, F = -expm1(-t), ln F = ln(1 - e^-t) by the
// split at ln 2 (ln t - t/2 where t underflows); quantile(p) = scale
// (-ln(1 - p))^(1/shape) with ln(1 - p) by log1p, isf(q) = scale (-ln
// q)^(1/shape). Measured against mpmath (the test's table, both tails): F,
// S, ln F, ln S within 7.5e-14 relative (the rounding of x/scale magnified
// by the shape and t), ln f within 1.7e-15, the quantiles within 1.4e-14;
// the truncated draw within 2.2e-16, its log10 within 4.5e-16 absolute.
//
// Fit: the profile equation in the shape k,
//   g(k) = sum w_i y_i / sum w_i - 1/k - mean(y) = 0,  y = ln x,
//   w_i = exp(k (y_i - max y)),
// which rises strictly from -infinity to max y - mean y > 0 when two values
// differ: one root. Newton's method from k0 = pi / (sqrt 6 sd(y)) inside a
// bracket that every evaluation narrows; a step that would leave the bracket
// is replaced by its midpoint (or by doubling / halving while one end is
// still open). It stops when a step is below 4 ulp of k, at most 200
// evaluations. Then scale = exp(max y) (mean w)^(1/k). The weights take
// the array exponential. Standard errors from the analytic observed
// information.
#pragma once

#include <cstdint>

#include "peakrisk/families/fit.hpp"
#include "peakrisk/families/interval.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/lanes.hpp"

namespace peakrisk {

struct weibull_dist {
  double shape;
  double scale;
};

double log_pdf(weibull_dist d, double x);
tail_values tails(weibull_dist d, double x);  // the four below at once
double cdf(weibull_dist d, double x);
double sf(weibull_dist d, double x);
double log_cdf(weibull_dist d, double x);
double log_sf(weibull_dist d, double x);
double quantile(weibull_dist d, double p);
double isf(weibull_dist d, double q);

struct weibull_interval {
  weibull_dist d;
  interval_mass m;
  double inv_shape, log10_scale, log10_lo, log10_hi;
  double log10e_over_shape;  // 1 / (shape ln 10)
};
weibull_interval truncate(weibull_dist d, double lo, double hi);

// x = scale (-ln S)^(1/shape), S the point's upper probability (interval.hpp);
// its log10 as log10(scale) + ln(-ln S) / (shape ln 10) (the natural
// logarithm: the array log10's short path is unsure near -ln S = 1, where
// half the years lie, and its fallback doubled the year's cost). Both clamped to the
// interval (or its log10).
double draw(const weibull_interval& t, double u);
double draw_log10(const weibull_interval& t, double u);
void draws(lane_path path, const weibull_interval& t, std::int32_t count, dvec u, dvec x);
void draws_log10(lane_path path, const weibull_interval& t, std::int32_t count, dvec u,
                 dvec x);

family_fit fit_weibull(lane_path path, std::int32_t n, dvec x);  // every x[i] > 0
inline weibull_dist weibull_of(const family_fit& f) {
  return {f.parameters[0], f.parameters[1]};
}
double log_likelihood(weibull_dist d, std::int32_t n, dvec x);
void observed_information(weibull_dist d, std::int32_t n, dvec x, double* info);

}  // namespace peakrisk
