// The Gumbel family for maxima: F(x) = exp(-exp(-z)), z = (x - location)/scale.
//
// With e = exp(-z): ln F = -e, F = exp(-e), S = -expm1(-e), ln S = ln(1 -
// e^-e) by the split at ln 2 (-z - e/2 where e underflows); quantile(p) =
// location - scale ln(-ln p), isf(q) = location - scale ln(-ln(1 - q)) with
// ln(1 - q) by log1p. Measured against mpmath (the test's table, both
// tails): F, S, ln F, ln S within 1.1e-14 relative (the rounding of z
// magnified by e), ln f within 4.2e-16, the quantiles within 4e-16; the
// truncated draw within 1.6e-15, its log10 within 6.7e-16 absolute.
//
// Fit: with d = x - mean(x), the profile equation in the scale
//   h(s) = -s - sum w_i d_i / sum w_i = 0,  w_i = exp(-(d_i - min d) / s),
// falls strictly (h' = -1 - var_w(d)/s^2) from -min d > 0 to -infinity:
// one root. Newton's method from s0 = sqrt(6) sd / pi inside a bracket
// narrowed by every evaluation, as for the Weibull shape (4 ulp, at most 200
// evaluations); then location = mean + min d - s ln(mean w).
#pragma once

#include <cstdint>

#include "peakrisk/families/fit.hpp"
#include "peakrisk/families/interval.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/lanes.hpp"

namespace peakrisk {

struct gumbel_dist {
  double location;
  double scale;
};

double log_pdf(gumbel_dist d, double x);
tail_values tails(gumbel_dist d, double x);  // the four below at once
double cdf(gumbel_dist d, double x);
double sf(gumbel_dist d, double x);
double log_cdf(gumbel_dist d, double x);
double log_sf(gumbel_dist d, double x);
double quantile(gumbel_dist d, double p);
double isf(gumbel_dist d, double q);

struct gumbel_interval {
  gumbel_dist d;
  interval_mass m;
  double log10_lo, log10_hi;
};
gumbel_interval truncate(gumbel_dist d, double lo, double hi);

// x = location - scale ln(-ln F), ln F of the point (interval.hpp); the
// log10 form takes the decimal logarithm of x (lo > 0). Clamped.
double draw(const gumbel_interval& t, double u);
double draw_log10(const gumbel_interval& t, double u);
void draws(lane_path path, const gumbel_interval& t, std::int32_t count, dvec u, dvec x);
void draws_log10(lane_path path, const gumbel_interval& t, std::int32_t count, dvec u,
                 dvec x);

family_fit fit_gumbel(lane_path path, std::int32_t n, dvec x);
inline gumbel_dist gumbel_of(const family_fit& f) {
  return {f.parameters[0], f.parameters[1]};
}
double log_likelihood(gumbel_dist d, std::int32_t n, dvec x);
void observed_information(gumbel_dist d, std::int32_t n, dvec x, double* info);

}  // namespace peakrisk
