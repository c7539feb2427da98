#include "peakrisk/distributions/trunc_exp.hpp"

#include <cmath>
#include <limits>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/fatal.hpp"

namespace peakrisk {

namespace {

thread_local trunc_exp_problem_state problem;

// The point carrying all the mass of a degenerate problem; false when the
// problem is a proper distribution.
bool point_mass(double theta, double lower, double upper, double* c) {
  if (lower == upper) {
    *c = lower;
    return true;
  }
  if (theta == 0.0) {
    *c = std::signbit(theta) ? upper : lower;
    return true;
  }
  return false;
}

// (a - b)/theta, and in *lo what the roundings of the difference and of the
// quotient left: their sum is the exact value to about 2^-100 relative. The
// exponential of a quotient q loses |q| eps/2 relative to its rounding
// alone, 500 units at q = 1000; e^(q + lo) = e^q (1 + lo) carries it. Where
// the quotient is not finite, *lo is 0.
double carried_quotient(double a, double b, double theta, double* lo) {
  const double d = a - b, q = d / theta;
  const double r = ((d - q * theta) - product_error(q, theta)) + sum_error(a, -b);
  *lo = std::isfinite(r) ? r / theta : 0.0;
  return q;
}

// e^(q + lo) to first order in lo (|lo| <= 2^-52 |q|); an overflow stays
// +inf.
double exp_carried(double q, double lo) {
  const double e = portable_exp(q);
  return e < std::numeric_limits<double>::infinity() ? e + e * lo : e;
}

// ln(1 + p (e^(r + r_lo) - 1)) for r > 0 and p in (0, 1]. e^r - 1 may
// overflow: beyond r = 709.78 it is e^r to within 1e-308 relative, and p e^r
// is formed as (p h) h with h = e^(r/2) (p h is a normal double for every p
// from the smallest subnormal on). Beyond r = 1419, p + (1 - p) e^-r is p in
// doubles and the logarithm r + ln p.
double log1p_scaled_expm1(double p, double r, double r_lo) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double em1 = portable_expm1(r);
  if (em1 < inf) return portable_log1p(p * (em1 + (em1 + 1.0) * r_lo));
  const double h = portable_exp(0.5 * r);
  if (!(h < inf)) return (r + r_lo) + portable_log(p);
  const double ph = p * h, y = ph * h;
  return y < inf ? portable_log1p(y + y * r_lo) : portable_log(ph) + (0.5 * r + r_lo);
}

}  // namespace

double trunc_exp_pdf(double x, double theta, double lower, double upper) {
  double c;
  if (point_mass(theta, lower, upper, &c))
    return x == c ? std::numeric_limits<double>::infinity() : 0.0;
  // 1 - e = -expm1(-s); for a rising density numerator and denominator are
  // multiplied by e^s, so that neither overflows on the interval. The
  // numerator's exponent carries its rounding; the denominator's changes it
  // by eps/2 relative at most.
  const double s = (upper - lower) / theta;
  double lo;
  if (theta > 0.0) {
    const double t = carried_quotient(x, lower, theta, &lo);
    return exp_carried(-t, -lo) / (-theta * portable_expm1(-s));
  }
  const double r = carried_quotient(upper, x, theta, &lo);
  return exp_carried(r, lo) / (theta * portable_expm1(s));
}

double trunc_exp_cdf(double x, double theta, double lower, double upper) {
  if (!(x > lower)) return 0.0;
  if (x >= upper) return 1.0;
  double c;
  if (point_mass(theta, lower, upper, &c)) return c == lower ? 1.0 : 0.0;
  // expm1(-t)/expm1(-s), t = (x - lower)/theta: positive for every x inside
  // (1 - e^-t would round to 0 for t below 2^-53); for a rising density
  // multiplied through by e^(s - t) = e^((upper - x)/theta) <= 1, which keeps
  // both terms finite, its exponent's rounding carried. Rounding may carry
  // the quotient past 1 just below upper.
  const double t = (x - lower) / theta, s = (upper - lower) / theta;
  double f;
  if (theta > 0.0) {
    f = portable_expm1(-t) / portable_expm1(-s);
  } else {
    double lo;
    const double r = carried_quotient(upper, x, theta, &lo);
    f = exp_carried(r, lo) * (portable_expm1(t) / portable_expm1(s));
  }
  return f > 1.0 ? 1.0 : f;
}

double trunc_exp_quantile(double p, double theta, double lower, double upper) {
  double c;
  if (point_mass(theta, lower, upper, &c)) return c;
  if (p == 0.0) return lower;
  if (p == 1.0) return upper;
  // lower - theta ln(1 + p expm1(-s)). For a falling density 1 + p expm1(-s)
  // lies in [e^-s, 1]: by log1p while it is at least 1/2, below that as
  // (1 - p) + p e^-s, two terms that do not cancel (1 - p is exact, p being
  // above 1/2 there); the rounding of s changes either by eps/2 relative at
  // most. For a rising one it is at least 1, may overflow, and near p = 0
  // grows with e^|s|, which carries the rounding of s.
  double s_lo;
  const double s = carried_quotient(upper, lower, theta, &s_lo);
  double l;
  if (theta > 0.0) {
    const double y = p * portable_expm1(-s);
    l = y >= -0.5 ? portable_log1p(y) : portable_log((1.0 - p) + p * portable_exp(-s));
  } else {
    l = log1p_scaled_expm1(p, -s, -s_lo);
  }
  // Within a few units of the interval's ends at worst; kept inside it (a
  // NaN, from a p outside [0, 1], is returned as it is).
  const double x = lower - theta * l;
  if (x < lower) return lower;
  if (x > upper) return upper;
  return x;
}

double trunc_exp_mean_gap(double theta, double target, double lower, double upper) {
  double c;
  if (point_mass(theta, lower, upper, &c)) return c - target;
  const double e = portable_exp(-(upper - lower) / theta);
  return ((upper + theta) * e - (lower + theta)) / (e - 1.0) - target;
}

const trunc_exp_problem_state& trunc_exp_problem() {
  return problem;
}

double trunc_exp_objective(double theta) {
  return trunc_exp_mean_gap(theta, problem.target, problem.lower, problem.upper);
}

namespace {

enum class search_result { found, no_bracket, no_convergence };

// The bisection of the solver: root is the end with a negative objective, dx
// points to the other end; at most 100 halvings, keeping the end whose
// objective is <= 0, until the half-step is below 1e-12 or the objective is
// exactly zero.
template <class Objective>
search_result bisect(Objective f, double root, double dx, double* found,
                     double* last_step) {
  for (int step = 0; step < 100; ++step) {
    dx *= 0.5;
    const double xmid = root + dx;
    const double fmid = f(xmid);
    if (fmid <= 0.0) root = xmid;
    if (std::fabs(dx) < 1e-12 || fmid == 0.0) {
      *found = root;
      *last_step = dx;
      return search_result::found;
    }
  }
  return search_result::no_convergence;
}

// The search with the classic guesses: scaled by the target, widened by 1.6.
search_result classic_search(double target, double* found, double* last_step) {
  double x1, x2;
  if ((problem.lower + problem.upper) * 0.5 >= target) {
    x1 = 0.2 * target;
    x2 = 0.5 * target;
  } else {
    x1 = -0.05 * target;
    x2 = -target;
  }
  double f1 = trunc_exp_objective(x1);
  double f2 = trunc_exp_objective(x2);

  // The pair left by the last widening is never tested.
  bool bracketed = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (f1 * f2 < 0.0) {
      bracketed = true;
      break;
    }
    if (std::fabs(f1) < std::fabs(f2)) {
      x1 += 1.6 * (x1 - x2);
      f1 = trunc_exp_objective(x1);
    } else {
      x2 += 1.6 * (x2 - x1);
      f2 = trunc_exp_objective(x2);
    }
  }
  if (!bracketed) return search_result::no_bracket;
  if (f1 < 0.0) return bisect(trunc_exp_objective, x1, x2 - x1, found, last_step);
  return bisect(trunc_exp_objective, x2, x1 - x2, found, last_step);
}

// Whether theta really gives the target mean: a sign change of the computed
// objective found where it is only rounding noise (scales far beyond the
// interval's width) or across its jump at theta = 0 leaves a gap comparable
// to the target's distance from the midpoint; a true root leaves a tiny one.
bool solves(double theta, double target) {
  const double mid = (problem.lower + problem.upper) * 0.5;
  return std::isfinite(theta) &&
         std::fabs(trunc_exp_objective(theta)) <= 0.5 * std::fabs(mid - target);
}

// A bracket built from the interval itself. The mean is lower + upper less
// the mean of the mirrored scale, so a target above the midpoint is solved
// as its mirror below it, on positive scales, where the mean rises from
// lower (scale -> 0) to the midpoint (scale -> infinity).
search_result interval_search(double target, double* found, double* last_step) {
  const double lower = problem.lower, upper = problem.upper;
  const double width = upper - lower;
  const double mid = (lower + upper) * 0.5;
  const double sign = target < mid ? 1.0 : -1.0;
  const double below_mid = target < mid ? target : lower + upper - target;
  auto g = [&](double t) { return trunc_exp_mean_gap(t, below_mid, lower, upper); };
  double a = width;
  for (int k = 0; k < 2200 && !(g(a) < 0.0); ++k) a *= 0.5;
  double b = width;
  // Beyond a million widths the computed mean is noise.
  for (int k = 0; k < 20 && !(g(b) > 0.0); ++k) b *= 2.0;
  if (!(g(a) < 0.0 && g(b) > 0.0)) return search_result::no_bracket;
  double t = 0.0, step = 0.0;
  const search_result r = bisect(g, a, b - a, &t, &step);
  if (r != search_result::found) return r;
  *found = sign * t;
  *last_step = sign * step;
  return search_result::found;
}

}  // namespace

double trunc_exp_scale_for_mean(double target, double lower, double upper,
                                double* last_step) {
  problem = trunc_exp_problem_state{lower, target, upper};

  double root = 0.0, step = 0.0;
  search_result r = classic_search(target, &root, &step);
  if (!(r == search_result::found && solves(root, target))) {
    // The classic guesses scale with the target, not with its distance from
    // the interval, and can miss a root that exists; search again from the
    // interval. A target outside the open interval, or at its midpoint (the
    // uniform limit), has no finite root.
    const bool solvable =
        lower < target && target < upper && target != (lower + upper) * 0.5;
    r = solvable ? interval_search(target, &root, &step) : search_result::no_bracket;
    if (r == search_result::found && !solves(root, target))
      r = search_result::no_convergence;
  }
  if (r == search_result::no_bracket) fatal_error_alt("failure to bracket");
  if (r == search_result::no_convergence) fatal_error("Failure to converge");
  *last_step = step;
  return root;
}

}  // namespace peakrisk
