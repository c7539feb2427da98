/*
 * Evaluates, inverts, samples and fits a two-parameter Weibull distribution. The four single-tail
 * functions each read one field of tails, so they agree with one another at any x. truncate
 * prepares the constants that the draws read, so an interval has to come from it before either
 * draw or its array form is used. The fit takes logarithms relative to the largest value, finds
 * the shape by a root search, derives the scale from the weights at that root, and ends with the
 * log-likelihood there. Arrays run from 1 to n.
 */
#include "peakrisk/families/weibull.hpp"

#include <cmath>
#include <limits>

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

double t_of(weibull_dist d, double x) {
  return portable_pow(x / d.scale, d.shape);
}

double clamp(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

double log_pdf(weibull_dist d, double x) {
  // Written as a negated comparison so that NaN takes this branch too, along with zero and
  // negative x.
  if (!(x > 0.0)) return -std::numeric_limits<double>::infinity();
  const double lz = portable_log(x / d.scale);
  return portable_log(d.shape / d.scale) + (d.shape - 1.0) * lz -
         portable_exp(d.shape * lz);
}

tail_values tails(weibull_dist d, double x) {
  if (!(x > 0.0)) return {0.0, 1.0, -std::numeric_limits<double>::infinity(), 0.0};
  // Of the two fields not in logs, S is exp(-t) and F is -expm1(-t), neither being 1 minus the
  // other. At t = 1e-20, F comes out as 1e-20, where 1 - exp(-t) would round to 0.
  const double t = t_of(d, x);
  // ln(1 - e^-t) = ln t - t/2 + O(t^2) where t is small or underflows.
  const double log_f =
      t < 1e-10 ? d.shape * portable_log(x / d.scale) - 0.5 * t : log1mexp(t);
  return {-portable_expm1(-t), portable_exp(-t), log_f, -t};
}
double cdf(weibull_dist d, double x) {
  return tails(d, x).f;
}
double sf(weibull_dist d, double x) {
  return tails(d, x).s;
}
double log_cdf(weibull_dist d, double x) {
  return tails(d, x).log_f;
}
double log_sf(weibull_dist d, double x) {
  return tails(d, x).log_s;
}
// For shape 2, scale 10 and p = 0.5: -ln(0.5) = 0.693, its square root is 0.833, and the result is
// 8.33.
double quantile(weibull_dist d, double p) {
  return d.scale * portable_pow(-portable_log1p(-p), 1.0 / d.shape);
}
double isf(weibull_dist d, double q) {
  return d.scale * portable_pow(-portable_log(q), 1.0 / d.shape);
}

weibull_interval truncate(weibull_dist d, double lo, double hi) {
  weibull_interval t;
  t.d = d;
  // Both tails are evaluated at both ends, so neither has to be recovered by subtracting the other
  // from 1, which would lose the digits of a small one.
  t.m = interval_mass_of(lo, hi, cdf(d, lo), sf(d, lo), cdf(d, hi), sf(d, hi));
  t.inv_shape = 1.0 / d.shape;
  t.log10_scale = portable_log10(d.scale);
  t.log10e_over_shape = t.inv_shape / 2.302585092994045684;
  t.log10_lo = portable_log10(lo);
  t.log10_hi = portable_log10(hi);
  return t;
}

double draw(const weibull_interval& t, double u) {
  const double ls = log_upper_of(t.m, u);
  // exp(ln(-ln S) / shape) rather than pow, the array form's operations.
  const double r = portable_exp(portable_log(-ls) * t.inv_shape);
  // Rounding can carry the result just past an end of the interval; the clamp brings it back. With
  // scale 10, shape 2 and ln S = -4, r = exp(ln 4 / 2) = 2 and x = 20.
  return clamp(t.d.scale * r, t.m.lo, t.m.hi);
}

double draw_log10(const weibull_interval& t, double u) {
  const double ls = log_upper_of(t.m, u);
  return clamp(t.log10_scale + portable_log(-ls) * t.log10e_over_shape, t.log10_lo,
               t.log10_hi);
}

void draws(lane_path path, const weibull_interval& t, std::int32_t count, dvec u,
           dvec x) {
  families_detail::years_on_path(path, t, false, count, {u, {}}, x);
}

void draws_log10(lane_path path, const weibull_interval& t, std::int32_t count, dvec u,
                 dvec x) {
  families_detail::years_on_path(path, t, true, count, {u, {}}, x);
}

// log_pdf point by point, ln(shape / scale) taken once and the others by
// the array forms: the same values.
double log_likelihood(weibull_dist d, std::int32_t n, dvec x) {
  // lz and e are both converted in place: lz goes from x/scale to its logarithm, e from shape * lz
  // to (x/scale)^shape. A value x[i] <= 0 contributes -infinity whatever its lz and e hold.
  owned_dvector lz(1, n), e(1, n);
  for (std::int32_t i = 1; i <= n; ++i) lz[i] = x[i] / d.scale;
  portable_logs(n, lz.get(), lz.get());
  for (std::int32_t i = 1; i <= n; ++i) e[i] = d.shape * lz[i];
  portable_exps(n, e.get(), e.get());
  const double log_ratio = portable_log(d.shape / d.scale);
  const double minus_infinity = -std::numeric_limits<double>::infinity();
  double s = 0.0;
  for (std::int32_t i = 1; i <= n; ++i)
    s += x[i] > 0.0 ? log_ratio + (d.shape - 1.0) * lz[i] - e[i] : minus_infinity;
  return s;
}

family_fit fit_weibull(lane_path path, std::int32_t n, dvec x) {
  family_fit f;
  f.id = family::weibull;
  f.n = n;
  const families_detail::sample_shape shape = families_detail::shape_of(n, x);
  // With all values equal the variance of y is 0 and the starting shape below would divide by
  // zero. The common value is stored as the scale, and no likelihood is computed. x[1] is read, so
  // n must be at least 1.
  if (shape.distinct < 2) {
    f.parameters[1] = x[1];
    f.flags = fit_unfittable;
    return f;
  }
  // y = ln x - max ln x <= 0, so that no weight overflows.
  owned_dvector y(1, n), w(1, n);
  portable_logs(path, n, x, y.get());
  const double top = portable_log(shape.max);
  for (std::int32_t i = 1; i <= n; ++i) y[i] -= top;
  double mean, variance;
  moment(y.get(), n, &mean, &variance);
  // The weights w = exp(k y) and their sum.
  auto weights = [&](double k) {
    // Overwrites the shared w, which the root function goes on to read after the call; w always
    // belongs to the k passed last.
    for (std::int32_t i = 1; i <= n; ++i) w[i] = k * y[i];
    portable_exps(path, n, w.get(), w.get());
    double a = 0.0;
    for (std::int32_t i = 1; i <= n; ++i) a += w[i];
    return a;
  };
  const families_detail::root_result root = families_detail::positive_root(
      1.2825498301618641 / std::sqrt(variance),  // pi / sqrt(6) / sd
      true, [&](double k, double* g, double* dg) {
        // m is the weighted mean of y and c / a its weighted variance, which is also the
        // derivative of m in k. For y = {0, -1} and k = 1: w = {1, 0.368}, m = -0.269, mean =
        // -0.5, so g = -0.769 and dg = 1.197, and the root lies above 1.
        const double a = weights(k);
        double b = 0.0;
        for (std::int32_t i = 1; i <= n; ++i) b += w[i] * y[i];
        const double m = b / a;
        double c = 0.0;
        for (std::int32_t i = 1; i <= n; ++i) c += w[i] * (y[i] - m) * (y[i] - m);
        *g = m - 1.0 / k - mean;
        *dg = c / a + 1.0 / (k * k);
      });
  const double k = root.x;
  // The weights are computed afresh at the final k, since w may hold those of another trial.
  // Adding top undoes the centring: for x = {3, 4} and k = 2, w = {0.5625, 1}, their mean is
  // 0.78125, and 4 * sqrt(0.78125) = 3.54 = sqrt((9 + 16) / 2).
  const double scale = portable_exp(top + portable_log(weights(k) / n) / k);
  f.parameters[0] = k;
  f.parameters[1] = scale;
  f.iterations = root.evaluations;
  // A search that did not converge still returns its last shape, scale and likelihood, so callers
  // have to look at the flag.
  if (!root.converged) f.flags |= fit_not_converged;
  f.log_likelihood = log_likelihood(weibull_dist{k, scale}, n, x);
  return f;
}

void observed_information(weibull_dist d, std::int32_t n, dvec x, double* info) {
  // l = n ln k - n k ln lam + (k - 1) sum ln x - sum t, t = (x / lam)^k.
  const double k = d.shape, lam = d.scale;
  double st = 0.0, stl = 0.0, stll = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const double lz = portable_log(x[i] / lam);
    const double t = portable_exp(k * lz);
    st += t;
    stl += t * lz;
    stll += t * lz * lz;
  }
  info[0] = n / (k * k) + stll;                           // -d2l/dk2
  // At the maximum-likelihood estimate st = n, so this entry reduces to -k stl / lam and the next
  // to n k^2 / lam^2. The full forms are kept because d may be any point.
  info[1] = info[2] = (n - st - k * stl) / lam;           // -d2l/dk dlam
  info[3] = (-n * k + k * (k + 1.0) * st) / (lam * lam);  // -d2l/dlam2
}

}  // namespace peakrisk
