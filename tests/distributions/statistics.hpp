// Goodness-of-fit helpers for the variate tests. Every test draws from a
// fixed seed, so its outcome is deterministic; the critical values are those
// of a 0.1% test, which a correct generator passes for all but one seed in a
// thousand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace peakrisk_test {

// Kolmogorov-Smirnov statistic sup |F_n(x) - F(x)| of the sample.
double ks_statistic(std::vector<double> sample, const std::function<double(double)>& cdf);

// Asymptotic critical value of the statistic at level 0.001: 1.9495/sqrt(n).
double ks_critical(std::size_t n);

struct sample_moments {
  double mean;
  double variance;  // divisor n - 1
};
sample_moments moments_of(const std::vector<double>& sample);

// Bounds of four standard errors for the sample mean and variance of n draws
// from a distribution with the given variance and excess kurtosis.
double mean_tolerance(double variance, std::size_t n);
double variance_tolerance(double variance, double excess_kurtosis, std::size_t n);

// Regularized lower incomplete gamma P(a, x), by its series (enough for the
// arguments of these tests, a >= 0.1 and x <= 200).
double gamma_p(double a, double x);

// Standard normal distribution function, from erfc.
double phi(double x);

// The first n values of a generator call.
std::vector<double> draw(std::size_t n, const std::function<double()>& generator);

// A generator with the distribution it must follow: its distribution function
// and its mean, variance and excess kurtosis.
struct fit_case {
  std::string name;
  std::function<double(std::int32_t*)> generator;
  std::function<double(double)> cdf;
  double mean, variance, excess_kurtosis;
  bool finite_variance = true;  // false: only the distribution is checked
};

// For each case, from a fresh model state and its own seed (first_seed,
// first_seed - 1, ...), n draws that pass the Kolmogorov-Smirnov test and
// whose mean and variance lie within their tolerances.
void expect_fits(const std::vector<fit_case>& cases, std::size_t n,
                 std::int32_t first_seed);

}  // namespace peakrisk_test
