// Any parametric family through one fit value: the fit, its distribution's
// functions, standard errors, AIC and BIC, and the truncated draw.
//
// Not for family::empirical_tail, whose fit is the record itself
// (empirical_tail.hpp); each function here expects a parametric family.
#pragma once

#include <cstdint>
#include <variant>

#include "peakrisk/families/fit.hpp"
#include "peakrisk/families/gev.hpp"
#include "peakrisk/families/gumbel.hpp"
#include "peakrisk/families/lognormal.hpp"
#include "peakrisk/families/weibull.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/lanes.hpp"

namespace peakrisk {

// The maximum-likelihood fit of x[1..n] (any order, ties allowed, n >= 1,
// positive values): the rules of fit.hpp. Its array work on a path of
// numeric/lanes.hpp that the processor has, or on the widest it has: the
// same bits on every path.
family_fit fit_family(lane_path path, family f, std::int32_t n, dvec x);
family_fit fit_family(family f, std::int32_t n, dvec x);

// The fitted distribution's functions (fit.parameters of a fitted fit).
double log_pdf_of(const family_fit& fit, double x);
tail_values tails_of(const family_fit& fit, double x);
double cdf_of(const family_fit& fit, double x);
double sf_of(const family_fit& fit, double x);
double log_cdf_of(const family_fit& fit, double x);
double log_sf_of(const family_fit& fit, double x);
double quantile_of(const family_fit& fit, double p);
double isf_of(const family_fit& fit, double q);
double log_likelihood_of(const family_fit& fit, std::int32_t n, dvec x);

// Standard errors from the observed information (minus the analytic
// Hessian of the log-likelihood at the estimate), the square roots of the
// diagonal of its inverse. With the gev shape held at a bound the shape is
// not free: its error is 0 and the others come from the location-scale
// block. ok false (errors 0) when the information is not positive definite
// or the fit is unfittable.
struct fit_errors {
  double se[3] = {0.0, 0.0, 0.0};
  bool ok = false;
};
fit_errors standard_errors(const family_fit& fit, std::int32_t n, dvec x);

// 2p - 2 ln L and p ln n - 2 ln L, p the family's parameter count.
double aic(const family_fit& fit);
double bic(const family_fit& fit);

// The fitted distribution truncated to [lo, hi], lo < hi (the Gumbel and GEV
// families cut at 0 as well, interval.hpp), for the year's draw by
// inversion: one uniform, no loop. The parameters must be a distribution's:
// an unfittable fit goes through fit_or_fallback first.
struct family_interval {
  std::variant<lognormal_interval, weibull_interval, gumbel_interval, gev_interval> of;
  bool empty = true;  // the interval has no probability: draw nothing
};
family_interval truncate(const family_fit& fit, double lo, double hi);
// The array forms (x may be u) take a path of numeric/lanes.hpp that the
// processor has, or the widest it has: the same bits on every path.
double draw(const family_interval& t, double u);
double draw_log10(const family_interval& t, double u);
void draws(lane_path path, const family_interval& t, std::int32_t count, dvec u, dvec x);
void draws_log10(lane_path path, const family_interval& t, std::int32_t count, dvec u,
                 dvec x);
void draws(const family_interval& t, std::int32_t count, dvec u, dvec x);
void draws_log10(const family_interval& t, std::int32_t count, dvec u, dvec x);
// The same from the table values values[1..count] of random/uniform.hpp,
// each year's uniform uniform01_of(values[i]) formed in the lanes too.
void draws(lane_path path, const family_interval& t, std::int32_t count, ivec values,
           dvec x);
void draws_log10(lane_path path, const family_interval& t, std::int32_t count,
                 ivec values, dvec x);

}  // namespace peakrisk
