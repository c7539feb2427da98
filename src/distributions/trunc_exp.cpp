/*
 * Evaluates an exponential distribution cut off to [lower, upper] and finds the scale theta that
 * gives it a wanted mean. A positive theta makes the density fall from lower, a negative one makes
 * it rise towards upper. The solver puts its inputs in the module-level problem, which
 * trunc_exp_objective reads while theta is first bracketed, then bisected. The objective therefore
 * depends on the latest solve, and two solves must not overlap.
 */
#include "distributions/trunc_exp.hpp"

#include <cmath>
#include <limits>

#include "numeric/fatal.hpp"

namespace peakrisk {

namespace {

trunc_exp_problem_state problem;

// The point carrying all the mass of a degenerate problem; false when the
// problem is a proper distribution.
bool point_mass(double theta, double lower, double upper, double* c) {
  if (lower == upper) {
    *c = lower;
    return true;
  }
  // The sign of zero picks the end: +0.0 puts the mass at lower, -0.0 at upper, the limits of
  // theta shrinking from either side.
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
  // Here lower < x < upper, so a mass at lower is already counted and one at upper is not.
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

double trunc_exp_scale_for_mean(double target, double lower, double upper,
                                double* last_step) {
  problem = trunc_exp_problem_state{lower, target, upper};

  double x1, x2;
  // For a positive target both starts take the sign theta needs. With [0, 10] and target 3 they
  // are 0.6 and 1.5; x2 then widens to 2.94 and 6.684, where the gap turns positive.
  if ((lower + upper) * 0.5 >= target) {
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
  if (!bracketed) fatal_error_alt("failure to bracket");

  // root keeps the end whose gap is not positive, and the signed dx leads from it to the other
  // end.
  double root, dx;
  if (f1 < 0.0) {
    root = x1;
    dx = x2 - x1;
  } else {
    root = x2;
    dx = x1 - x2;
  }
  for (int step = 0; step < 100; ++step) {
    dx *= 0.5;
    const double xmid = root + dx;
    const double fmid = trunc_exp_objective(xmid);
    if (fmid <= 0.0) root = xmid;
    if (std::fabs(dx) < 1e-12 || fmid == 0.0) {
      *last_step = dx;
      return root;
    }
  }
  fatal_error("Failure to converge");
}

}  // namespace peakrisk
