#include "peakrisk/analysis/binomial.hpp"

#include <algorithm>
#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk {

namespace {

// Stirling's series is below 1e-16 relative in its first omitted term from
// x = 15 on; smaller arguments are carried up by Gamma(x + 1) = x Gamma(x).
constexpr double stirling_from = 15.0;
constexpr double half_log_two_pi = 0.91893853320467274178;

// The Lentz method's guard for a zero denominator, and its end: a factor
// within a few ulps of 1. Large shapes need about sqrt(max(a, b)) terms.
constexpr double tiny = 1e-300;
constexpr double converged = 4e-16;
constexpr int max_terms = 200000;

double beta_fraction(double x, double a, double b) {
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0, d = 1.0 - qab * x / qap;
  if (std::fabs(d) < tiny) d = tiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= max_terms; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1.0) < converged) break;
  }
  return h;
}

// The correction terms of Stirling's series for x >= stirling_from: the
// first one omitted, 691/(360360 x^11), is below 1e-16 there.
double stirling_series(double x) {
  const double r = 1.0 / x, r2 = r * r;
  return r * (1.0 / 12.0 - r2 * (1.0 / 360.0 - r2 * (1.0 / 1260.0 -
                                                     r2 * (1.0 / 1680.0 - r2 / 1188.0))));
}

// ln Gamma(s + t) - ln Gamma(s) for s >= stirling_from, t > 0, without the
// cancellation of the two large terms: their leading parts combine into
// (s - 1/2) ln(1 + t/s) + t ln(s + t) - t.
double log_gamma_rise(double s, double t) {
  return (s - 0.5) * portable_log1p(t / s) + t * portable_log(s + t) - t +
         stirling_series(s + t) - stirling_series(s);
}

}  // namespace

double log_gamma_of(double x) {
  double product = 1.0;
  while (x < stirling_from) {
    product *= x;
    x += 1.0;
  }
  const double shift = product != 1.0 ? portable_log(product) : 0.0;
  return (x - 0.5) * portable_log(x) - x + half_log_two_pi + stirling_series(x) - shift;
}

double log_beta_of(double a, double b) {
  const double s = std::max(a, b), t = std::min(a, b);
  if (s < stirling_from) return log_gamma_of(a) + log_gamma_of(b) - log_gamma_of(a + b);
  return log_gamma_of(t) - log_gamma_rise(s, t);
}

double regularized_beta(double x, double a, double b) {
  if (!(x > 0.0)) return 0.0;
  if (!(x < 1.0)) return 1.0;
  const double log_front =
      a * portable_log(x) + b * portable_log1p(-x) - log_beta_of(a, b);
  const double front = portable_exp(log_front);
  if (x < (a + 1.0) / (a + b + 2.0)) return front * beta_fraction(x, a, b) / a;
  return 1.0 - front * beta_fraction(1.0 - x, b, a) / b;
}

namespace {

// The x in [0, 1] where I_x(a, b), which rises with x, reaches p.
double beta_quantile(double p, double a, double b) {
  double lo = 0.0, hi = 1.0;
  // Halving until the bounds are neighbours: at most about 1100 steps for
  // subnormal answers, some 60 for ordinary ones.
  for (int step = 0; step < 1200; ++step) {
    const double mid = lo + (hi - lo) / 2.0;
    if (!(mid > lo && mid < hi)) break;
    (regularized_beta(mid, a, b) < p ? lo : hi) = mid;
  }
  return hi;
}

}  // namespace

proportion_interval clopper_pearson(std::int64_t k, std::int64_t n, double alpha) {
  const double kk = static_cast<double>(k), nn = static_cast<double>(n);
  proportion_interval r;
  r.lower = k == 0 ? 0.0 : beta_quantile(alpha / 2.0, kk, nn - kk + 1.0);
  r.upper = k == n ? 1.0 : beta_quantile(1.0 - alpha / 2.0, kk + 1.0, nn - kk);
  return r;
}

}  // namespace peakrisk
