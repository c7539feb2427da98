/*
 * Evaluates the Gumbel family through z and e = exp(-z), draws from it within an interval, and
 * fits it by a root search in the scale alone. The tail functions share one evaluation in tails,
 * and truncate prepares the interval that the draws invert. The fit centres the sample, finds the
 * scale, recovers the location from the same exponential weights and ends with the log-likelihood
 * at the result.
 */
#include "peakrisk/families/gumbel.hpp"

#include <cmath>

#include "peakrisk/families/internal/root.hpp"
#include "peakrisk/families/internal/sample.hpp"
#include "peakrisk/families/internal/tails.hpp"
#include "peakrisk/families/internal/year_lanes.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/moment.hpp"
#include "peakrisk/numeric/owned.hpp"

namespace peakrisk {

using families_detail::log1mexp;

namespace {

double clamp(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// Kept as a sum of logarithms, so a density that underflows still has a finite value: z = -10 at
// scale 1 gives 10 - 22026.5, about -22016.5.
double log_pdf(gumbel_dist d, double x) {
  const double z = (x - d.location) / d.scale;
  return -portable_log(d.scale) - z - portable_exp(-z);
}

tail_values tails(gumbel_dist d, double x) {
  const double z = (x - d.location) / d.scale;
  // Beyond z = 23, e is below about 1e-10 and the dropped e^2 term is lost in rounding; using -z
  // itself keeps ln S finite after e has underflowed to 0.
  const double e = portable_exp(-z);
  // ln(1 - exp(-e)) = ln e - e/2 + O(e^2) where e is small or underflows.
  const double log_s = z > 23.0 ? -z - 0.5 * e : log1mexp(e);
  return {portable_exp(-e), -portable_expm1(-e), -e, log_s};
}
double cdf(gumbel_dist d, double x) {
  return tails(d, x).f;
}
double sf(gumbel_dist d, double x) {
  return tails(d, x).s;
}
double log_cdf(gumbel_dist d, double x) {
  return tails(d, x).log_f;
}
double log_sf(gumbel_dist d, double x) {
  return tails(d, x).log_s;
}
double quantile(gumbel_dist d, double p) {
  return d.location - d.scale * portable_log(-portable_log(p));
}
// A tiny q survives this way: q = 1e-20 gives location + 46.05 scale, where 1 - q would round to 1
// and lose the point.
double isf(gumbel_dist d, double q) {
  return d.location - d.scale * portable_log(-portable_log1p(-q));
}

gumbel_interval truncate(gumbel_dist d, double lo, double hi) {
  gumbel_interval t;
  t.d = d;
  // A concentration is not negative: the family is cut at 0 as well.
  lo = lo > 0.0 ? lo : 0.0;
  // Both tails are passed at both ends, since a difference of F values near 1 loses digits that S
  // keeps.
  t.m = interval_mass_of(lo, hi, cdf(d, lo), sf(d, lo), cdf(d, hi), sf(d, hi));
  t.log10_lo = portable_log10(lo);
  t.log10_hi = portable_log10(hi);
  return t;
}

double draw(const gumbel_interval& t, double u) {
  const double lf = log_lower_of(t.m, u);
  return clamp(t.d.location - t.d.scale * portable_log(-lf), t.m.lo, t.m.hi);
}

double draw_log10(const gumbel_interval& t, double u) {
  return clamp(portable_log10(draw(t, u)), t.log10_lo, t.log10_hi);
}

void draws(lane_path path, const gumbel_interval& t, std::int32_t count, dvec u, dvec x) {
  families_detail::years_on_path(path, t, false, count, {u, {}}, x);
}

void draws_log10(lane_path path, const gumbel_interval& t, std::int32_t count, dvec u,
                 dvec x) {
  families_detail::years_on_path(path, t, true, count, {u, {}}, x);
}

// log_pdf point by point, ln(scale) taken once and the exponentials by the
// array form: the same values.
double log_likelihood(gumbel_dist d, std::int32_t n, dvec x) {
  owned_dvector e(1, n);
  for (std::int32_t i = 1; i <= n; ++i) e[i] = -((x[i] - d.location) / d.scale);
  portable_exps(n, e.get(), e.get());
  const double minus_log_scale = -portable_log(d.scale);
  double s = 0.0;
  for (std::int32_t i = 1; i <= n; ++i)
    s += minus_log_scale - (x[i] - d.location) / d.scale - e[i];
  return s;
}

family_fit fit_gumbel(lane_path path, std::int32_t n, dvec x) {
  family_fit f;
  f.id = family::gumbel;
  f.n = n;
  const families_detail::sample_shape shape = families_detail::shape_of(n, x);
  // A sample of one repeated value has no spread, so the search would start from a scale of 0; it
  // returns here with the location alone set.
  if (shape.distinct < 2) {
    f.parameters[0] = x[1];
    f.flags = fit_unfittable;
    return f;
  }
  double mean, variance;
  moment(x, n, &mean, &variance);
  owned_dvector d(1, n), w(1, n);
  for (std::int32_t i = 1; i <= n; ++i) d[i] = x[i] - mean;
  const double dmin = shape.min - mean;
  // The weights w = exp(-(d - min d)/s) and their sum.
  auto weights = [&](double s) {
    // Measured from the smallest value, no exponent is positive: the weights cannot overflow, the
    // smallest value has weight 1, and the sum is at least 1 and can be divided by.
    const double r = -1.0 / s;
    for (std::int32_t i = 1; i <= n; ++i) w[i] = (d[i] - dmin) * r;
    portable_exps(path, n, w.get(), w.get());
    double a = 0.0;
    for (std::int32_t i = 1; i <= n; ++i) a += w[i];
    return a;
  };
  const families_detail::root_result root = families_detail::positive_root(
      0.7796968012336761 * std::sqrt(variance),  // sqrt(6) / pi * sd
      false, [&](double s, double* h, double* dh) {
        // For d = -1, 0, 1 and s = 1 the weights are 1, 0.368, 0.135, so a = 1.503, b = -0.865, m
        // = -0.575 and h = -0.425; h falls with s, so the root lies below 1.
        const double a = weights(s);
        double b = 0.0;
        for (std::int32_t i = 1; i <= n; ++i) b += w[i] * d[i];
        const double m = b / a;
        // A second pass, because the weighted spread is taken about m. It cannot be negative, so
        // the slope is at most -1 and a Newton step never divides by a value near 0.
        double c = 0.0;
        for (std::int32_t i = 1; i <= n; ++i) c += w[i] * (d[i] - m) * (d[i] - m);
        *h = -s - m;
        *dh = -1.0 - c / (a * s * s);
      });
  const double s = root.x;
  // The weights are taken again at the final s, as the array may hold those of another trial.
  // Their mean lies between 1/n and 1, which puts the location between the smallest value and s ln
  // n above it.
  f.parameters[0] = mean + (dmin - s * portable_log(weights(s) / n));
  f.parameters[1] = s;
  f.iterations = root.evaluations;
  if (!root.converged) f.flags |= fit_not_converged;
  f.log_likelihood = log_likelihood(gumbel_of(f), n, x);
  return f;
}

// Negated second derivatives, row-major in the order location, scale. The first-derivative terms
// are kept, so the matrix holds away from the maximum too; at a fitted location se = n and info[0]
// becomes n / scale^2.
void observed_information(gumbel_dist d, std::int32_t n, dvec x, double* info) {
  // l = -n ln s - sum z - sum e^-z; sums of e = e^-z, z, z e, z^2 e.
  double se = 0.0, sz = 0.0, sze = 0.0, szze = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const double z = (x[i] - d.location) / d.scale;
    const double e = portable_exp(-z);
    se += e;
    sz += z;
    sze += z * e;
    szze += z * z * e;
  }
  const double v = d.scale * d.scale;
  info[0] = se / v;
  info[1] = info[2] = (n - se + sze) / v;
  info[3] = (-n + 2.0 * (sz - sze) + szze) / v;
}

}  // namespace peakrisk
