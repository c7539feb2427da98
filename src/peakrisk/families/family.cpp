/*
 * Lets a caller work with a parametric family chosen at run time. On the fit side, with_params
 * turns the id and parameters of a family_fit into the family's own distribution type, and
 * overloads on that type do the work. On the drawing side, truncate stores the family's interval
 * in a variant once, and the draws then visit it without going back to the fit. The array draws
 * choose the family once per call, not once per year.
 */
#include "peakrisk/families/family.hpp"

#include <cmath>

#include "peakrisk/families/internal/small_solve.hpp"
#include "peakrisk/families/internal/year_lanes.hpp"
#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk {

namespace {

// f(params, ...) for the fit's family.
template <class F>
auto with_params(const family_fit& fit, F f) {
  // An id without a case of its own, family::empirical_tail included, is read as lognormal, so the
  // caller must pass a parametric fit. A new family needs a case here and in fit_family.
  switch (fit.id) {
    case family::weibull:
      return f(weibull_of(fit));
    case family::gumbel:
      return f(gumbel_of(fit));
    case family::gev:
      return f(gev_of(fit));
    default:
      return f(lognormal_of(fit));
  }
}

}  // namespace

family_fit fit_family(lane_path path, family f, std::int32_t n, dvec x) {
  switch (f) {
    case family::weibull:
      return fit_weibull(path, n, x);
    case family::gumbel:
      return fit_gumbel(path, n, x);
    case family::gev:
      return fit_gev(path, n, x);
    default:
      return fit_lognormal(path, n, x);
  }
}

family_fit fit_family(family f, std::int32_t n, dvec x) {
  return fit_family(widest_lane_path(), f, n, x);
}

tail_values tails_of(const family_fit& fit, double x) {
  return with_params(fit, [x](auto d) { return tails(d, x); });
}
double log_pdf_of(const family_fit& fit, double x) {
  return with_params(fit, [x](auto d) { return log_pdf(d, x); });
}
double cdf_of(const family_fit& fit, double x) {
  return with_params(fit, [x](auto d) { return cdf(d, x); });
}
double sf_of(const family_fit& fit, double x) {
  return with_params(fit, [x](auto d) { return sf(d, x); });
}
double log_cdf_of(const family_fit& fit, double x) {
  return with_params(fit, [x](auto d) { return log_cdf(d, x); });
}
double log_sf_of(const family_fit& fit, double x) {
  return with_params(fit, [x](auto d) { return log_sf(d, x); });
}
double quantile_of(const family_fit& fit, double p) {
  return with_params(fit, [p](auto d) { return quantile(d, p); });
}
// Here q is the probability above x. For a tiny q, going through quantile_of(fit, 1 - q) would
// lose it: 1 - 1e-17 rounds to 1.
double isf_of(const family_fit& fit, double q) {
  return with_params(fit, [q](auto d) { return isf(d, q); });
}
double log_likelihood_of(const family_fit& fit, std::int32_t n, dvec x) {
  return with_params(fit, [n, x](auto d) { return log_likelihood(d, n, x); });
}

fit_errors standard_errors(const family_fit& fit, std::int32_t n, dvec x) {
  fit_errors e;
  if (!fitted(fit)) return e;
  double info[9] = {};
  with_params(fit, [&](auto d) {
    observed_information(d, n, x, info);
    return 0;
  });
  const int p = row_of(fit.id).n_parameters;
  // A held gev shape leaves the 2 x 2 location-scale block (the first two
  // rows and columns of the 3 x 3 matrix).
  const int k = (fit.flags & fit_shape_at_bound) != 0 ? 2 : p;
  double a[9], inv[9];
  // The kept block is packed to a row length of k, as the inverse reads it. With p = 3 and k = 2,
  // info[3] and info[4] of the second row go to a[2] and a[3].
  for (int r = 0; r < k; ++r)
    for (int c = 0; c < k; ++c) a[k * r + c] = info[p * r + c];
  // Returning here leaves e as it was constructed, with zero errors and ok false.
  if (!families_detail::spd_inverse(k, a, inv)) return e;
  for (int r = 0; r < k; ++r) e.se[r] = std::sqrt(inv[k * r + r]);
  e.ok = true;
  return e;
}

// The count comes from the table, so a gev shape held at its bound still counts: a gev fit with ln
// L = -100 gives 6 + 200 = 206.
double aic(const family_fit& fit) {
  return 2.0 * row_of(fit.id).n_parameters - 2.0 * fit.log_likelihood;
}

double bic(const family_fit& fit) {
  return row_of(fit.id).n_parameters * portable_log(static_cast<double>(fit.n)) -
         2.0 * fit.log_likelihood;
}

family_interval truncate(const family_fit& fit, double lo, double hi) {
  family_interval t;
  with_params(fit, [&](auto d) {
    auto one = truncate(d, lo, hi);
    // Copied out of the family's interval so that a caller can test for no probability without
    // visiting the variant. The interval is stored even when it is empty.
    t.empty = one.m.empty;
    t.of = one;
    return 0;
  });
  return t;
}

double draw(const family_interval& t, double u) {
  return std::visit([u](const auto& one) { return draw(one, u); }, t.of);
}
double draw_log10(const family_interval& t, double u) {
  return std::visit([u](const auto& one) { return draw_log10(one, u); }, t.of);
}
void draws(lane_path path, const family_interval& t, std::int32_t count, dvec u, dvec x) {
  std::visit([&](const auto& one) { draws(path, one, count, u, x); }, t.of);
}
void draws_log10(lane_path path, const family_interval& t, std::int32_t count, dvec u,
                 dvec x) {
  std::visit([&](const auto& one) { draws_log10(path, one, count, u, x); }, t.of);
}
void draws(lane_path path, const family_interval& t, std::int32_t count, ivec values,
           dvec x) {
  std::visit(
      [&](const auto& one) {
        // The uniforms' slot is left empty and the table values take the second one; the false
        // asks for x itself, where draws_log10 passes true for its logarithm.
        families_detail::years_on_path(path, one, false, count, {{}, values}, x);
      },
      t.of);
}
void draws_log10(lane_path path, const family_interval& t, std::int32_t count,
                 ivec values, dvec x) {
  std::visit(
      [&](const auto& one) {
        families_detail::years_on_path(path, one, true, count, {{}, values}, x);
      },
      t.of);
}
void draws(const family_interval& t, std::int32_t count, dvec u, dvec x) {
  draws(widest_lane_path(), t, count, u, x);
}
void draws_log10(const family_interval& t, std::int32_t count, dvec u, dvec x) {
  draws_log10(widest_lane_path(), t, count, u, x);
}

}  // namespace peakrisk
