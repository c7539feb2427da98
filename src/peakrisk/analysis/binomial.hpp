// The exact (Clopper-Pearson) confidence interval of a binomial proportion:
// k of n realizations in which a statistic exceeds a target.
//
// The bounds are the beta quantiles p_lo = B^-1(alpha/2; k, n - k + 1) and
// p_hi = B^-1(1 - alpha/2; k + 1, n - k) (p_lo = 0 for k = 0, p_hi = 1 for
// k = n), found by bisection of the regularized incomplete beta function.
// That function is computed here, not taken from the distribution library,
// because its values reach the outputs: it uses the program's own
// exponential and logarithm (the same bits on every machine and in the
// browser). I_x(a, b) is the continued fraction of the beta function by the
// modified Lentz method, on the side of x where it converges fast, with the
// prefactor x^a (1 - x)^b / (a B(a, b)) in logarithms; ln Gamma by Stirling's
// series from 15 on and the recurrence below. Measured against mpmath and SciPy
// (tests/data/binomial_reference.txt): the bounds within 2e-12 relative for
// n up to 10^4, within 5e-11 up to 10^7.
#pragma once

#include <cstdint>

namespace peakrisk {

struct proportion_interval {
  double lower = 0.0;
  double upper = 1.0;
};

// 0 <= k <= n, n >= 1, 0 < alpha < 1.
proportion_interval clopper_pearson(std::int64_t k, std::int64_t n, double alpha = 0.05);

// ln Gamma(x) for x > 0: within 1e-15 relative from 15 on, 1e-14 absolute
// below (the recurrence's sum of logarithms).
double log_gamma_of(double x);

// ln B(a, b) for a, b > 0, the large ln Gammas of large shapes combined
// before they are subtracted.
double log_beta_of(double a, double b);

// I_x(a, b) for a, b > 0 and x in [0, 1].
double regularized_beta(double x, double a, double b);

}  // namespace peakrisk
