// The generalized extreme value family for maxima:
//   F(x) = exp(-t),  t = (1 + shape z)^(-1/shape),  z = (x - location)/scale,
// on 1 + shape z > 0 (t = exp(-z) at shape 0, the Gumbel family); shape > 0
// is heavy-tailed with a lower end location - scale/shape, shape < 0 has an
// upper end location - scale/shape.
//
// Evaluation: t = exp(-z phi(w)), w = shape z, phi(w) = log1p(w)/w (its
// series below |w| = 1e-8), so that a shape near 0 costs no digits; then
// ln F = -t, F = exp(-t), S = -expm1(-t), ln S = ln(1 - e^-t) split at ln 2;
// quantile(p) = location + scale expm1(-shape ln(-ln p))/shape, isf(q) the
// same with ln(1 - q) by log1p (the limits at shape 0: -ln(-ln p)). Below
// the lower end F = 0, above the upper end F = 1. Measured against mpmath
// (the test's table, shapes -0.1, 0, 1e-12 and 0.3, both tails): F, S, ln
// F, ln S within 2.2e-14 relative, ln f within 3e-16, the quantiles within
// 8e-16; the truncated draw (shapes from -0.1 to 0.2, both of its forms)
// within 1.3e-14, its log10 within 5.5e-15 absolute.
//
// Fit. A bootstrap resample of a short record is a small sample full of
// ties, and there the likelihood of the three parameters is at its worst:
// for shape < -1 it is unbounded (the upper end onto the largest value),
// below -1/2 the estimate is not regular, and above 1/2 the fitted
// distribution has infinite variance and the shape's estimate is wild. The
// shape is therefore held to [-1/2, 1/2] (the range used for short records
// of annual maxima in hydrology, where the unrestricted estimate is known to
// be unreliable): the fit is the maximum of the likelihood over that range,
// flagged fit_shape_at_bound when it lies on a bound. Inside the range the
// maximum exists when the sample has 3 distinct values and its smallest
// value makes up less than 2/3 of it (fit.hpp); others are unfittable.
//
// Method: Newton's method on all three parameters from the Gumbel fit
// (shape 0), with the analytic gradient and Hessian. The Hessian's shape
// terms take the derivatives of phi, by their series below |w| = 0.1 (18
// terms, below 1e-16) and in closed form above. A Hessian that is not
// negative definite is damped (Levenberg-Marquardt on its diagonal, the
// factor stepped by 10). A step is halved until the likelihood does not fall
// and every point stays inside the support; a step across a shape bound is
// cut at the bound, and at a bound whose gradient points outward the shape
// is held and the step is taken in location and scale alone. It stops when
// a step moves no parameter by more than 2^-43 of its scale (location and
// scale relative to the scale, the shape absolutely), or when no step
// raises the likelihood; at most 100 steps of at most 60 halvings.
#pragma once

#include <cstdint>

#include "peakrisk/families/fit.hpp"
#include "peakrisk/families/interval.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/lanes.hpp"

namespace peakrisk {

struct gev_dist {
  double location;
  double scale;
  double shape;
};

inline constexpr double gev_shape_lowest = -0.5;
inline constexpr double gev_shape_highest = 0.5;

double log_pdf(gev_dist d, double x);
tail_values tails(gev_dist d, double x);  // the four below at once
double cdf(gev_dist d, double x);
double sf(gev_dist d, double x);
double log_cdf(gev_dist d, double x);
double log_sf(gev_dist d, double x);
double quantile(gev_dist d, double p);
double isf(gev_dist d, double q);

struct gev_interval {
  gev_dist d;
  interval_mass m;
  double log10_lo, log10_hi;
  bool series;              // the excess by its series (a small shape)
  double scale_over_shape;  // scale / shape for the other form
};
gev_interval truncate(gev_dist d, double lo, double hi);

// x = location + scale (y^-shape - 1)/shape, y = -ln F of the point
// (interval.hpp), L = ln y: where |shape L| <= 0.1 over the whole interval
// (L's range is known from its ends) as location - scale L E(-shape L),
// E(a) = (e^a - 1)/a by its series of 11 terms (below 1e-17); otherwise as
// location + (scale/shape)(exp(-shape L) - 1), whose absolute error
// eps scale/|shape| is then at most 10 eps scale |L|max: within 1e-13
// relative of x for the test's intervals. Both forms are branch-free over
// the years and take the array logarithm and exponential. The log10 form
// takes the decimal logarithm of x (lo > 0). Clamped.
double draw(const gev_interval& t, double u);
double draw_log10(const gev_interval& t, double u);
void draws(lane_path path, const gev_interval& t, std::int32_t count, dvec u, dvec x);
void draws_log10(lane_path path, const gev_interval& t, std::int32_t count, dvec u,
                 dvec x);

family_fit fit_gev(lane_path path, std::int32_t n, dvec x);
inline gev_dist gev_of(const family_fit& f) {
  return {f.parameters[0], f.parameters[1], f.parameters[2]};
}
double log_likelihood(gev_dist d, std::int32_t n, dvec x);  // -inf off the support
// Row-major 3 x 3 into info[0..8], the order location, scale, shape.
void observed_information(gev_dist d, std::int32_t n, dvec x, double* info);

}  // namespace peakrisk
