// The exponential distribution restricted to [lower, upper] with scale theta:
// density proportional to exp(-(x - lower)/theta) on the interval. A positive
// theta gives a falling density (mean below the midpoint), a negative one a
// rising density (mean above it); as |theta| grows the distribution tends to
// the uniform one. With D = upper - lower and e = exp(-D/theta):
//   pdf(x)       = exp(-(x - lower)/theta) / (theta*(1 - e))   (any x)
//   cdf(x)       = 0 unless x > lower, 1 for x >= upper, else
//                  (exp((lower - x)/theta) - 1) / (exp((lower - upper)/theta) - 1)
//   quantile(p)  = lower - theta*ln(1 + p*(exp((lower - upper)/theta) - 1)),
//                  lower for p == 0 and upper for p == 1
//   mean - target = ((upper + theta)*e - (lower + theta)) / (e - 1) - target
// The closed forms check nothing and report nothing (lower < upper is
// expected, p is not validated). pdf, cdf and quantile are evaluated so that
// nothing cancels and nothing overflows on the interval, for theta of either
// sign and any magnitude: exp(.) - 1 by expm1, ln(1 + .) by log1p, for a
// rising density numerator and denominator multiplied through by
// exp(D/theta), and the rounding of an exponent (x - lower)/theta carried
// where it would cost |exponent| eps/2. Against 4881 values computed
// independently (mpmath at 300 bits; scales from 1e-3 to 1e6 widths,
// probabilities and points towards both ends on every scale, p down to
// 1e-300) the quantile is within 2 units in the last place, cdf within 3
// and pdf within 2, where the value is a normal double. For x inside the
// interval cdf lies in [0, 1] and is positive unless its value is below the
// smallest double; quantile(p) lies in [lower, upper] for p in [0, 1].
// The mean is the plain formula, accurate as exp except where it cancels or
// overflows:
//   - for |theta| much larger than D it loses about 2 log10(|theta|/D)
//     digits to e - 1, is rounding noise beyond about 1e8 D, and NaN once e
//     rounds to 1 (about 1e16 D);
//   - for 0 < -theta < D/709, e overflows and it gives NaN.
//
// Degenerate problems, where the formulas would divide by zero, are taken as
// their limits, a point mass at c:
//   lower == upper (any theta): c = lower;
//   theta == +0 (lower < upper): c = lower, the limit theta -> 0+;
//   theta == -0 (lower < upper): c = upper, the limit theta -> 0-.
// Then pdf is +infinity at c and 0 elsewhere, cdf keeps its two end tests and
// is 1 between them for c = lower and 0 for c = upper, the quantile is c for
// every p, and the mean less target is c - target.
#pragma once

namespace peakrisk {

double trunc_exp_pdf(double x, double theta, double lower, double upper);
double trunc_exp_cdf(double x, double theta, double lower, double upper);
double trunc_exp_quantile(double p, double theta, double lower, double upper);

// Note the order: theta first, then target.
double trunc_exp_mean_gap(double theta, double target, double lower, double upper);

// The problem of the last trunc_exp_scale_for_mean call on this thread (all
// zero before the first), one for each thread; trunc_exp_objective reads it.
struct trunc_exp_problem_state {
  double lower = 0.0;
  double target = 0.0;
  double upper = 0.0;
};
const trunc_exp_problem_state& trunc_exp_problem();

// trunc_exp_mean_gap(theta, target, lower, upper) of trunc_exp_problem().
double trunc_exp_objective(double theta);

// The scale whose distribution on [lower, upper] has the given mean. Stores
// the problem, guesses 0.2*target and 0.5*target (target <= midpoint) or
// -0.05*target and -target, widens the end with the smaller |objective| away
// from the other by 1.6 times their distance until the objective changes
// sign (at most 100 widenings, else fatal_error_alt "failure to bracket"),
// then halves the bracket, keeping the end whose objective is <= 0, until
// the half-step is below 1e-12 in magnitude (absolute) or the objective is
// exactly zero; *last_step receives that signed half-step. 100 halvings
// without either end the run with fatal_error "Failure to converge": a
// bracket 1e-12 * 2^100 (about 1.27e18) wide or wider cannot reach the
// tolerance. lower == upper, and target 0 (both guesses 0), never bracket.
// The guesses scale with the target, not with its distance from lower, and
// the widening does not stop at scales where the objective is only rounding
// noise, so a spurious sign change can be found there (or across the jump at
// theta = 0). A root is therefore accepted only when its mean gap is below
// half the target's distance from the midpoint; otherwise the search is made
// again from a bracket built by halving and doubling the interval's width
// (the same bisection, on the mirrored problem for a target above the
// midpoint), so a root that exists is found. A target outside the open
// interval or exactly at its midpoint has no finite root: "failure to
// bracket".
double trunc_exp_scale_for_mean(double target, double lower, double upper,
                                double* last_step);

}  // namespace peakrisk
