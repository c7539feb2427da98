// The beta-function family: ln Gamma, ln B, the regularized incomplete beta
// function and its inverse, the beta quantile.
#pragma once

namespace peakrisk {

// ln Gamma(x) for x > 0 by the Lanczos series with g = 7 and nine
// coefficients, summed from the smallest term (c8/(x + 7)) to the largest
// (c1/x), t running down from x + 7 by ones, its logarithms the program's
// own. Measured against mpmath (the test's table and 20000 arguments from
// 1e-3 to 1e15): within 2e-15 relative where |ln Gamma| >= 1 and 3.5e-15
// absolute where it is smaller, about its zeros at 1 and 2. Below 1, x keeps
// only the digits that survive in x + 7, which costs about 4.4e-16/x
// absolute (within 7e-16/x measured below 0.1; 4.4e-12 at x = 1e-4); below
// about 4e-16 nothing of x is left and the result is +infinity. x <= 0 returns the
// largest subnormal double (bit pattern 000FFFFFFFFFFFFF) as an out-of-band
// value.
double log_gamma(double x);

// ln B(a, b) = log_gamma(a) + log_gamma(b) - log_gamma(a + b), in that order;
// for large shapes the cancellation costs about eps * log_gamma(a + b)
// absolute.
double log_beta(double a, double b);

// I_x(a, b): the prefactor x^a (1 - x)^b / (a B(a, b)) from log_gamma (ln x
// and log1p(-x) the program's own), times
// the continued fraction evaluated by the modified Lentz method (zero
// denominators replaced by 1e-30, converged when a factor is within 1e-15
// of 1, at most 251 passes). The fraction is used directly below
// x = (a + 1)/(a + b + 2) and for 1 - I_{1-x}(b, a) from there on, where it
// converges in about sqrt(max(a, b)) passes. The exponent of the prefactor
// is a sum of terms of size up to a*|ln x| + b*|ln(1 - x)| + |ln Gamma|, and
// its rounding, with the errors of log_gamma, sets the relative accuracy of
// the part computed directly (I below the switch, 1 - I above), which grows
// with that sum. Measured against mpmath (the test's table and 3700 random
// cases), by the larger shape: within 1.1e-14 up to 1, 2.2e-14 up to 10,
// 1.4e-13 up to 100, 3e-12 up to 1000, 3e-11 up to 1e4.
// Out-of-band results: -1.0 for x outside [0, 1] (or not a number) or a
// fraction that did not converge (shapes of about 1e5 and more near the
// switch point), 1.0e10 for a == 0 (checked before x == 0 or 1). x == 0 and
// x == 1 return x.
double incomplete_beta(double x, double a, double b);

// x limited to [-308, 308]: exp of the result neither overflows nor
// vanishes below the normal range by much.
double clamp308(double x);

// The x in [0, 1] with I_x(p, q) = alpha: AS 109 (the modified Newton
// iteration from a start built on a normal approximation, steps cut by
// thirds to stay inside (0, 1) and below the last step after a sign change)
// with the accuracy rule of AS R83: it stops when the squared step or the
// squared Newton correction falls below acu = 10^max(-5/pp^2 - 1/a^2 - 13,
// -308), pp being the first shape and a the probability of the tail it
// works in (the smaller of alpha and 1 - alpha, the shapes swapped for the
// upper one), or when a step no longer moves x. It returns the point before
// that last step, so the result is within about sqrt(acu) of the root in x
// and usually much closer.
//   alpha == 0 or 1: returned as is, without iteration.
//   p <= 0 or q <= 0: writes "\n qbeta(%lf,%lf,%lf)" with alpha, p and q to
//     standard output, then fatal_error "Opps! parms < 0 in qbeta" (checked
//     first).
//   alpha < 0 or alpha > 1: fatal_error
//     "Opps! probability out of bounds in qbeta".
//   incomplete_beta out of band during the iteration (a continued fraction
//     that did not converge, for shapes of about 1e5 and more, or an x that
//     is not a number): fatal_error
//     "incomplete beta failed to converge in qbeta".
//   more than qbeta_max_passes Newton passes: fatal_error
//     "Newton iteration failed to converge in qbeta". Ordinary problems need
//     a few passes; a root below the range of doubles is walked down to the
//     smallest subnormal (x, or 1 - x for the upper tail) in at most about
//     2100. The bound is met when alpha is below about 1e-140 and the shape
//     of its tail is above 1: the Newton factor then exceeds exp(308), and
//     clamp308 makes every step too short to arrive.
// A root below 1e-154 is only found to within the absolute accuracy
// sqrt(acu) >= 1e-154. Below about 2.2e-162, a*a underflows to zero; the
// start then takes ln(a*a) as 2 ln a.
double qbeta(double alpha, double p, double q);

inline constexpr int qbeta_max_passes = 10000;

}  // namespace peakrisk
