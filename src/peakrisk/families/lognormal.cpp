#include "peakrisk/families/lognormal.hpp"

#include <cmath>
#include <limits>

#include "peakrisk/distributions/inverse_normal.hpp"
#include "peakrisk/families/internal/sample.hpp"
#include "peakrisk/families/internal/tails.hpp"
#include "peakrisk/families/internal/year_lanes.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/moment.hpp"
#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/random/normal_cdf.hpp"

namespace peakrisk {

namespace {

constexpr double half_log_2pi = 0.91893853320467274178;
constexpr double inv_sqrt_2pi = 0.39894228040143267794;

// Phi(x) with its relative accuracy kept in the lower tail. Down to x = -2
// the normal cdf of random/normal_cdf.hpp (within 1e-15 relative there);
// below, where that one's relative error grows to 8.9e-9, phi(z) R(z) for
// z = -x, R Mills' ratio by Laplace's continued fraction 1/(z + 1/(z + 2/(z
// + 3/(z + ...)))) taken from a fixed depth (100 terms below z = 3, 50
// above: at z = 2 and z = 3 both within 1 ulp of R), and phi(z) =
// exp(-z^2/2)/sqrt(2 pi) with z^2 split exactly into two doubles. Measured
// within 4e-16 relative of mpmath from x = -38 to 0.
double mills_ratio(double z) {
  const int depth = z < 3.0 ? 100 : 50;
  double t = 0.0;
  for (int k = depth; k >= 1; --k) t = k / (z + t);
  return 1.0 / (z + t);
}

double half_square(double z, double* lo) {
  // z^2 = h + l exactly, by the 26-bit halves of z.
  const double c = 134217729.0 * z;
  const double zh = c - (c - z), zl = z - zh;
  const double h = z * z;
  *lo = 0.5 * (((zh * zh - h) + 2.0 * zh * zl) + zl * zl);
  return 0.5 * h;
}

double lower_tail(double x) {
  if (x >= -2.0) return normal_cdf(x);
  const double z = -x;
  double lo;
  const double h = half_square(z, &lo);
  return portable_exp(-h) * (1.0 - lo) * inv_sqrt_2pi * mills_ratio(z);
}

// ln Phi(x) the same way, without underflow.
double log_lower_tail(double x) {
  if (x >= 0.0) return portable_log1p(-lower_tail(-x));
  if (x >= -2.0) return portable_log(normal_cdf(x));
  const double z = -x;
  double lo;
  const double h = half_square(z, &lo);
  return -h - lo - half_log_2pi + portable_log(mills_ratio(z));
}

double z_of(lognormal_dist d, double x) {
  return (portable_log(x) - d.meanlog) / d.sdlog;
}

// The standard normal deviate of the point of u.
double deviate_of(const interval_mass& m, double u) {
  const tail_point pt = point_of(m, u);
  const double z = qnormal(pt.prob);
  return families_detail::pick(pt.lower, z, -z);
}

double clamp(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

double log_pdf(lognormal_dist d, double x) {
  if (!(x > 0.0)) return -std::numeric_limits<double>::infinity();
  const double y = portable_log(x);
  const double z = (y - d.meanlog) / d.sdlog;
  return -y - portable_log(d.sdlog) - half_log_2pi - 0.5 * z * z;
}

tail_values tails(lognormal_dist d, double x) {
  if (!(x > 0.0)) return {0.0, 1.0, -std::numeric_limits<double>::infinity(), 0.0};
  const double z = z_of(d, x);
  return {lower_tail(z), lower_tail(-z), log_lower_tail(z), log_lower_tail(-z)};
}
double cdf(lognormal_dist d, double x) {
  return tails(d, x).f;
}
double sf(lognormal_dist d, double x) {
  return tails(d, x).s;
}
double log_cdf(lognormal_dist d, double x) {
  return tails(d, x).log_f;
}
double log_sf(lognormal_dist d, double x) {
  return tails(d, x).log_s;
}

double quantile(lognormal_dist d, double p) {
  return portable_exp(d.meanlog + d.sdlog * qnormal(p));
}

double isf(lognormal_dist d, double q) {
  return portable_exp(d.meanlog - d.sdlog * qnormal(q));
}

lognormal_interval truncate(lognormal_dist d, double lo, double hi) {
  lognormal_interval t;
  t.d = d;
  t.m = interval_mass_of(lo, hi, cdf(d, lo), sf(d, lo), cdf(d, hi), sf(d, hi));
  t.log10_lo = portable_log10(lo);
  t.log10_hi = portable_log10(hi);
  return t;
}

double draw(const lognormal_interval& t, double u) {
  const double z = deviate_of(t.m, u);
  return clamp(portable_exp(t.d.meanlog + t.d.sdlog * z), t.m.lo, t.m.hi);
}

double draw_log10(const lognormal_interval& t, double u) {
  const double z = deviate_of(t.m, u);
  return clamp((t.d.meanlog + t.d.sdlog * z) * families_detail::inv_ln10, t.log10_lo,
               t.log10_hi);
}

void draws(lane_path path, const lognormal_interval& t, std::int32_t count, dvec u,
           dvec x) {
  families_detail::years_on_path(path, t, false, count, {u, {}}, x);
}

void draws_log10(lane_path path, const lognormal_interval& t, std::int32_t count, dvec u,
                 dvec x) {
  families_detail::years_on_path(path, t, true, count, {u, {}}, x);
}

namespace {

// The sum of log_pdf over x[1..n] given y[i] = portable_log(x[i]): the same
// operations point by point, ln(sdlog) taken once.
double log_likelihood_of_logs(lognormal_dist d, std::int32_t n, dvec x, dvec y) {
  const double log_sd = portable_log(d.sdlog);
  const double minus_infinity = -std::numeric_limits<double>::infinity();
  double s = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const double z = (y[i] - d.meanlog) / d.sdlog;
    s += x[i] > 0.0 ? -y[i] - log_sd - half_log_2pi - 0.5 * z * z : minus_infinity;
  }
  return s;
}

}  // namespace

double log_likelihood(lognormal_dist d, std::int32_t n, dvec x) {
  owned_dvector y(1, n);
  portable_logs(n, x, y.get());
  return log_likelihood_of_logs(d, n, x, y.get());
}

family_fit fit_lognormal(lane_path path, std::int32_t n, dvec x) {
  family_fit f;
  f.id = family::lognormal;
  f.n = n;
  const families_detail::sample_shape shape = families_detail::shape_of(n, x);
  if (shape.distinct < 2) {
    f.parameters[0] = portable_log(x[1]);
    f.flags = fit_unfittable;
    return f;
  }
  owned_dvector y(1, n);
  portable_logs(path, n, x, y.get());
  double mu, variance;
  moment(y.get(), n, &mu, &variance);
  const double sigma = std::sqrt(variance * (n - 1) / n);
  f.parameters[0] = mu;
  f.parameters[1] = sigma;
  f.log_likelihood = log_likelihood_of_logs({mu, sigma}, n, x, y.get());
  return f;
}

void observed_information(lognormal_dist d, std::int32_t n, dvec x, double* info) {
  double s1 = 0.0, s2 = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const double e = portable_log(x[i]) - d.meanlog;
    s1 += e;
    s2 += e * e;
  }
  const double v = d.sdlog * d.sdlog;
  info[0] = n / v;
  info[1] = info[2] = 2.0 * s1 / (v * d.sdlog);
  info[3] = -n / v + 3.0 * s2 / (v * v);
}

}  // namespace peakrisk
