#include "peakrisk/families/gev.hpp"

#include <cmath>
#include <limits>

#include "peakrisk/families/gumbel.hpp"
#include "peakrisk/families/internal/gev_points.hpp"
#include "peakrisk/families/internal/sample.hpp"
#include "peakrisk/families/internal/small_solve.hpp"
#include "peakrisk/families/internal/tails.hpp"
#include "peakrisk/families/internal/year_lanes.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/owned.hpp"

namespace peakrisk {

using families_detail::log1mexp;

namespace {

using families_detail::d2phi_closed;
using families_detail::dphi_closed;
using families_detail::horner;
using families_detail::phi_near_zero;
using families_detail::series;

// phi(w) = log1p(w)/w given L = log1p(w), and its derivatives (gev.hpp).
double phi_of(double w, double l) {
  if (std::fabs(w) < 1e-8) return phi_near_zero(w);
  return l / w;
}

double dphi(double w, double l) {
  if (std::fabs(w) < 0.1) return horner(series.d1, w);
  return dphi_closed(w, l);
}

double d2phi(double w, double l) {
  if (std::fabs(w) < 0.1) return horner(series.d2, w);
  return d2phi_closed(w, l);
}

// t = (1 + shape z)^(-1/shape) with its support: +inf below a lower end, 0
// above an upper end.
double t_of(gev_dist d, double x) {
  const double z = (x - d.location) / d.scale;
  const double w = d.shape * z;
  if (!(w > -1.0)) return d.shape > 0.0 ? infinity : 0.0;
  return portable_exp(-z * phi_of(w, portable_log1p(w)));
}

// expm1(-shape ly)/shape, -ly at shape 0.
double excess_of(double shape, double ly) {
  return shape == 0.0 ? -ly : portable_expm1(-shape * ly) / shape;
}

double clamp(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Room for the per-point values of one evaluation (gev_points.hpp).
struct scratch {
  explicit scratch(std::int32_t n) : values(1, 13 * n) {
    double* v = &values[1];
    columns = {v, v + n, v + 2 * n, v + 3 * n, {}};
    for (int k = 0; k < 9; ++k) columns.terms[k] = v + (4 + k) * n;
  }
  owned_dvector values;
  families_detail::gev_columns columns;
};

// The points' values at theta on the path's lanes (gev_points.hpp): the
// path's blocks, SSE2's for what is left, then one at a time. True when a
// point lies off the support.
bool gev_points(lane_path path, const double* theta, bool derivatives, std::int32_t n,
                const double* x, const families_detail::gev_columns& c) {
  bool outside = false;
  std::int32_t i = 0;
#if defined(PEAKRISK_WIDE_LANES)
  if (path == lane_path::avx512)
    i = families_detail::gev_points_avx512(theta, derivatives, i, n, x, c, &outside);
  if (path == lane_path::avx2)
    i = families_detail::gev_points_avx2(theta, derivatives, i, n, x, c, &outside);
#endif
#if defined(__SSE2__)
  if (path != lane_path::scalar)
    i = families_detail::gev_points_in_blocks<d2>(theta, derivatives, i, n, x, c,
                                                  &outside);
#endif
  for (; i < n; ++i) families_detail::gev_point(theta, derivatives, i, x, c, &outside);
  return outside;
}

// The log-likelihood at (mu, sigma, xi) and, when g is given, its gradient
// and Hessian (h), row-major. False when sigma <= 0 or a point lies off the
// support. The points' values first (gev_points.hpp: log1p(w) as ln s +
// e/s with (s, e) the two-sum of 1 and w, within an ulp, as log1p itself,
// then t = exp(-u)), then their sums in index order.
bool evaluate(lane_path path, const double* theta, std::int32_t n, dvec x, scratch& m,
              double* l, double* g, double* h) {
  const double sigma = theta[1];
  if (!(sigma > 0.0)) return false;
  const families_detail::gev_columns& c = m.columns;
  if (gev_points(path, theta, g != nullptr, n, &x[1], c)) return false;
  double sl = 0.0;
  for (std::int32_t i = 0; i < n; ++i) sl += c.neg_u[i] - c.lg[i];  // -lg - u
  for (std::int32_t i = 0; i < n; ++i) sl -= c.t[i];
  *l = sl - n * portable_log(sigma);
  if (g == nullptr) return true;
  double g0 = 0.0, g1 = 0.0, g2 = 0.0;
  double h00 = 0.0, h01 = 0.0, h11 = 0.0, h02 = 0.0, h12 = 0.0, h22 = 0.0;
  double* const* t = c.terms;
  for (std::int32_t i = 0; i < n; ++i) {
    g0 -= t[0][i];
    g1 -= t[1][i];
    g2 += t[2][i];
    h00 += t[3][i];
    h01 += t[4][i];
    h11 += t[5][i];
    h02 -= t[6][i];
    h12 -= t[7][i];
    h22 += t[8][i];
  }
  g[0] = g0 / sigma;
  g[1] = g1 / sigma;
  g[2] = g2;
  if (h != nullptr) {
    const double v = sigma * sigma;
    h[0] = h00 / v;
    h[1] = h[3] = h01 / v;
    h[4] = h11 / v;
    h[2] = h[6] = h02 / sigma;
    h[5] = h[7] = h12 / sigma;
    h[8] = h22;
  }
  return true;
}

}  // namespace

void families_detail::gev_point(const double* theta, bool derivatives, std::int32_t i,
                                const double* x, const gev_columns& c, bool* outside) {
  const double mu = theta[0], sigma = theta[1], xi = theta[2];
  const double z = (x[i] - mu) / sigma;
  const double w = xi * z;
  *outside |= !(w > -1.0);
  double s, e;
  families_detail::two_sum(1.0, w, &s, &e);
  const double lg = portable_log(s) + e / s;
  const double neg_u = -z * phi_of(w, lg);
  const double t = portable_exp(neg_u);
  c.z[i] = z;
  c.lg[i] = lg;
  c.neg_u[i] = neg_u;
  c.t[i] = t;
  if (!derivatives) return;
  double terms[9];
  families_detail::point_terms(z, t, xi, 1.0 / (1.0 + w), dphi(w, lg), d2phi(w, lg),
                               terms);
  for (int k = 0; k < 9; ++k) c.terms[k][i] = terms[k];
}

double log_pdf(gev_dist d, double x) {
  const double z = (x - d.location) / d.scale;
  const double w = d.shape * z;
  if (!(w > -1.0)) return -infinity;
  const double lg = portable_log1p(w);
  const double u = z * phi_of(w, lg);
  return -portable_log(d.scale) - lg - u - portable_exp(-u);
}

tail_values tails(gev_dist d, double x) {
  const double z = (x - d.location) / d.scale;
  const double w = d.shape * z;
  if (!(w > -1.0)) {  // below a lower end or above an upper one
    return d.shape > 0.0 ? tail_values{0.0, 1.0, -infinity, 0.0}
                         : tail_values{1.0, 0.0, 0.0, -infinity};
  }
  const double u = z * phi_of(w, portable_log1p(w));
  const double t = portable_exp(-u);
  // ln(1 - exp(-t)) = -u - t/2 + O(t^2) where t is small or underflows.
  const double log_s = u > 23.0 ? -u - 0.5 * t : log1mexp(t);
  return {portable_exp(-t), -portable_expm1(-t), -t, log_s};
}
double cdf(gev_dist d, double x) {
  return tails(d, x).f;
}
double sf(gev_dist d, double x) {
  return tails(d, x).s;
}
double log_cdf(gev_dist d, double x) {
  return tails(d, x).log_f;
}
double log_sf(gev_dist d, double x) {
  return tails(d, x).log_s;
}
double quantile(gev_dist d, double p) {
  return d.location + d.scale * excess_of(d.shape, portable_log(-portable_log(p)));
}
double isf(gev_dist d, double q) {
  return d.location + d.scale * excess_of(d.shape, portable_log(-portable_log1p(-q)));
}

gev_interval truncate(gev_dist d, double lo, double hi) {
  gev_interval t;
  t.d = d;
  // A concentration is not negative: the family is cut at 0 as well.
  lo = lo > 0.0 ? lo : 0.0;
  t.m = interval_mass_of(lo, hi, cdf(d, lo), sf(d, lo), cdf(d, hi), sf(d, hi));
  t.log10_lo = portable_log10(lo);
  t.log10_hi = portable_log10(hi);
  // L = ln(-ln F) falls from L(lo) to L(hi).
  const double l_lo = portable_log(t_of(d, lo)), l_hi = portable_log(t_of(d, hi));
  const double l_max = std::fmax(std::fabs(l_lo), std::fabs(l_hi));
  t.series = d.shape == 0.0 || std::fabs(d.shape) * l_max <= 0.1;
  t.scale_over_shape = d.shape == 0.0 ? 0.0 : d.scale / d.shape;
  return t;
}

namespace {

// x from L = ln y, or (exp form) from e = exp(-shape L) already taken.
double x_by_series(const gev_interval& t, double l) {
  return t.d.location - t.d.scale * l * families_detail::excess_series(-t.d.shape * l);
}
double x_by_exp(const gev_interval& t, double e) {
  return t.d.location + t.scale_over_shape * (e - 1.0);
}

}  // namespace

double draw(const gev_interval& t, double u) {
  const double l = portable_log(-log_lower_of(t.m, u));
  const double x =
      t.series ? x_by_series(t, l) : x_by_exp(t, portable_exp(-t.d.shape * l));
  return clamp(x, t.m.lo, t.m.hi);
}

double draw_log10(const gev_interval& t, double u) {
  return clamp(portable_log10(draw(t, u)), t.log10_lo, t.log10_hi);
}

void draws(lane_path path, const gev_interval& t, std::int32_t count, dvec u, dvec x) {
  families_detail::years_on_path(path, t, false, count, {u, {}}, x);
}

void draws_log10(lane_path path, const gev_interval& t, std::int32_t count, dvec u,
                 dvec x) {
  families_detail::years_on_path(path, t, true, count, {u, {}}, x);
}

double log_likelihood(gev_dist d, std::int32_t n, dvec x) {
  const double theta[3] = {d.location, d.scale, d.shape};
  scratch m(n);
  double l;
  return evaluate(widest_lane_path(), theta, n, x, m, &l, nullptr, nullptr) ? l
                                                                            : -infinity;
}

void observed_information(gev_dist d, std::int32_t n, dvec x, double* info) {
  const double theta[3] = {d.location, d.scale, d.shape};
  double l, g[3];
  scratch m(n);
  if (!evaluate(widest_lane_path(), theta, n, x, m, &l, g, info)) {
    for (int i = 0; i < 9; ++i) info[i] = 0.0;
    return;
  }
  for (int i = 0; i < 9; ++i) info[i] = -info[i];
}

family_fit fit_gev(lane_path path, std::int32_t n, dvec x) {
  family_fit f;
  f.id = family::gev;
  f.n = n;
  const families_detail::sample_shape shape = families_detail::shape_of(n, x);
  if (shape.distinct < 3 || 3 * static_cast<std::int64_t>(shape.at_min) >= 2 * n) {
    f.parameters[0] = shape.min;
    f.flags = fit_unfittable;
    return f;
  }
  const family_fit start = fit_gumbel(path, n, x);
  double theta[3] = {start.parameters[0], start.parameters[1], 0.0};
  double l, g[3], h[9];
  scratch m(n);
  evaluate(path, theta, n, x, m, &l, g, h);
  constexpr std::int32_t max_steps = 100;
  constexpr std::int32_t max_halvings = 60;
  constexpr double small_step = 0x1p-43;
  bool converged = false, held = false;
  std::int32_t it = 0;
  while (it < max_steps) {
    ++it;
    held = (theta[2] <= gev_shape_lowest && g[2] < 0.0) ||
           (theta[2] >= gev_shape_highest && g[2] > 0.0);
    const int k = held ? 2 : 3;
    // The ascent step: (-H + damping) d = g over the free parameters.
    double a[9], d[3] = {0.0, 0.0, 0.0};
    for (int r = 0; r < k; ++r)
      for (int c = 0; c < k; ++c) a[k * r + c] = -h[3 * r + c];
    const double lambda = families_detail::damped_solve(k, a, g, d);
    // Near the optimum the likelihood's gain from a Newton step (about
    // g.d / 2) is below its own rounding: there the full step is taken as
    // long as the likelihood does not fall by more than that rounding, so
    // that the estimate reaches full precision.
    double gain = 0.0;
    for (int c = 0; c < k; ++c) gain += g[c] * d[c];
    const double slack = lambda == 0.0 && gain < 1e-9 ? 1e-13 * std::fabs(l) : 0.0;
    double reach = 1.0;
    if (!held && d[2] != 0.0) {
      const double bound = d[2] > 0.0 ? gev_shape_highest : gev_shape_lowest;
      const double room = (bound - theta[2]) / d[2];
      if (room < reach) reach = room > 0.0 ? room : 0.0;
    }
    // Each trial is evaluated with its gradient and Hessian, which the next
    // step needs when it is accepted (the first trial mostly is).
    double next[3], nl = 0.0, ng[3], nh[9], alpha = reach;
    bool accepted = false;
    for (std::int32_t j = 0; j <= max_halvings && alpha > 0.0; ++j, alpha *= 0.5) {
      for (int c = 0; c < 3; ++c) next[c] = theta[c] + alpha * d[c];
      if (alpha == reach && reach < 1.0)
        next[2] = d[2] > 0.0 ? gev_shape_highest : gev_shape_lowest;
      if (next[2] > gev_shape_highest) next[2] = gev_shape_highest;
      if (next[2] < gev_shape_lowest) next[2] = gev_shape_lowest;
      if (evaluate(path, next, n, x, m, &nl, ng, nh) && nl >= l - slack) {
        accepted = true;
        break;
      }
    }
    if (!accepted) {
      converged = true;
      break;
    }
    const bool small = std::fabs(next[0] - theta[0]) <= small_step * theta[1] &&
                       std::fabs(next[1] - theta[1]) <= small_step * theta[1] &&
                       std::fabs(next[2] - theta[2]) <= small_step;
    for (int c = 0; c < 3; ++c) {
      theta[c] = next[c];
      g[c] = ng[c];
    }
    for (int c = 0; c < 9; ++c) h[c] = nh[c];
    l = nl;
    if (small) {
      converged = true;
      break;
    }
  }
  held = (theta[2] <= gev_shape_lowest && g[2] < 0.0) ||
         (theta[2] >= gev_shape_highest && g[2] > 0.0);
  for (int c = 0; c < 3; ++c) f.parameters[c] = theta[c];
  f.log_likelihood = l;
  f.iterations = it;
  if (held) f.flags |= fit_shape_at_bound;
  if (!converged) f.flags |= fit_not_converged;
  return f;
}

}  // namespace peakrisk
