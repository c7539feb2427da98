#include "peakrisk/distributions/trunc_exp.hpp"

#include <cmath>
#include <limits>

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

}  // namespace

double trunc_exp_pdf(double x, double theta, double lower, double upper) {
  double c;
  if (point_mass(theta, lower, upper, &c))
    return x == c ? std::numeric_limits<double>::infinity() : 0.0;
  return std::exp(-(x - lower) / theta) /
         (theta * (1.0 - std::exp(-(upper - lower) / theta)));
}

double trunc_exp_cdf(double x, double theta, double lower, double upper) {
  if (!(x > lower)) return 0.0;
  if (x >= upper) return 1.0;
  double c;
  if (point_mass(theta, lower, upper, &c)) return c == lower ? 1.0 : 0.0;
  return (std::exp((lower - x) / theta) - 1.0) /
         (std::exp((lower - upper) / theta) - 1.0);
}

double trunc_exp_quantile(double p, double theta, double lower, double upper) {
  double c;
  if (point_mass(theta, lower, upper, &c)) return c;
  return lower - theta * std::log(1.0 + p * (std::exp((lower - upper) / theta) - 1.0));
}

double trunc_exp_mean_gap(double theta, double target, double lower, double upper) {
  double c;
  if (point_mass(theta, lower, upper, &c)) return c - target;
  const double e = std::exp(-(upper - lower) / theta);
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
