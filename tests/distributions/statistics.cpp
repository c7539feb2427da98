/*
 * Compares generators with their theoretical distributions. expect_fits draws a sample per case,
 * tests the largest gap between empirical and exact distribution function, then holds mean and
 * variance to four standard errors.
 */
#include "distributions/statistics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "peakrisk/random/internal/testing.hpp"

namespace peakrisk_test {

double ks_statistic(std::vector<double> sample,
                    const std::function<double(double)>& cdf) {
  std::sort(sample.begin(), sample.end());
  const double n = static_cast<double>(sample.size());
  double d = 0.0;
  for (std::size_t i = 0; i < sample.size(); ++i) {
    const double f = cdf(sample[i]);
    // The empirical function jumps from i/n to (i+1)/n here, so both sides count: n = 4, i = 1, f
    // = 0.4 gives gaps 0.1 and 0.15.
    d = std::max(
        {d, (static_cast<double>(i) + 1.0) / n - f, f - static_cast<double>(i) / n});
  }
  return d;
}

double ks_critical(std::size_t n) {
  return 1.9495 / std::sqrt(static_cast<double>(n));
}

sample_moments moments_of(const std::vector<double>& sample) {
  const double n = static_cast<double>(sample.size());
  double sum = 0.0;
  for (double x : sample) sum += x;
  const double mean = sum / n;
  double ss = 0.0;
  for (double x : sample) ss += (x - mean) * (x - mean);
  return {mean, ss / (n - 1.0)};
}

double mean_tolerance(double variance, std::size_t n) {
  return 4.0 * std::sqrt(variance / static_cast<double>(n));
}

double variance_tolerance(double variance, double excess_kurtosis, std::size_t n) {
  // With excess kurtosis 0 and n = 20000 this allows 4% of the variance.
  return 4.0 * variance * std::sqrt((excess_kurtosis + 2.0) / static_cast<double>(n));
}

double gamma_p(double a, double x) {
  if (x <= 0.0) return 0.0;
  double term = 1.0 / a;
  double sum = term;
  // Power series of the lower incomplete gamma function; terms grow while x > a + k, then shrink
  // until they no longer change the sum.
  for (int k = 1; k < 2000 && term > 1e-17 * sum; ++k) {
    term *= x / (a + k);
    sum += term;
  }
  return std::min(1.0, std::exp(a * std::log(x) - x - std::lgamma(a)) * sum);
}

double phi(double x) {
  return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

std::vector<double> draw(std::size_t n, const std::function<double()>& generator) {
  std::vector<double> out(n);
  for (double& x : out) x = generator();
  return out;
}

void expect_fits(const std::vector<fit_case>& cases, std::size_t n,
                 std::int32_t first_seed) {
  std::int32_t seed = first_seed;
  for (const fit_case& c : cases) {
    peakrisk::testing::reset_model_state();
    // Counting down keeps seeds negative and distinct, given a negative first_seed.
    std::int32_t state = seed--;
    const auto sample = draw(n, [&] { return c.generator(&state); });
    EXPECT_LT(ks_statistic(sample, c.cdf), ks_critical(n)) << c.name;
    // Without a finite fourth moment the variance tolerance means nothing.
    if (!c.finite_variance) continue;
    const sample_moments m = moments_of(sample);
    EXPECT_NEAR(m.mean, c.mean, mean_tolerance(c.variance, n)) << c.name;
    EXPECT_NEAR(m.variance, c.variance,
                variance_tolerance(c.variance, c.excess_kurtosis, n))
        << c.name;
  }
}

}  // namespace peakrisk_test
