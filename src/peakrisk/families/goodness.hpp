// Whether a fit fits: the empirical-distribution statistics at the
// estimates and their parametric bootstrap.
//
// For the sorted sample x(1) <= ... <= x(n) and F the fitted distribution
// function (ties kept as they are):
//   D  = max_i max(i/n - F(x(i)), F(x(i)) - (i - 1)/n)            (Kolmogorov-Smirnov)
//   W2 = 1/(12n) + sum_i (F(x(i)) - (2i - 1)/(2n))^2              (Cramer-von Mises)
//   A2 = -n - (1/n) sum_i (2i - 1) [ln F(x(i)) + ln S(x(n+1-i))]   (Anderson-Darling)
// with ln F and ln S from the family's own tail-accurate functions, so that
// A2 stays finite and exact for points far in a tail.
//
// The parametric bootstrap draws B samples of size n from the fitted
// distribution (x = quantile(u) for u < 1/2, isf(1 - u) otherwise; one
// uniform per value, n per sample, in order), fits each by the same rules
// (fit.hpp: an unfittable sample takes the fit it was drawn from, and is
// counted), and computes its A2 at its own fit. The p-value is
// (1 + #{A2* >= A2}) / (B + 1). Each sample's order statistics, placed on
// the fitted distribution's scale through their own fit (quantile of the
// fitted distribution at F*(x*(i))), give the plot's pointwise 95 %
// envelope: for B = 999 the 25th and the 975th smallest of the 999 values
// at each i (ranks floor(0.025 (B + 1)) and B + 1 minus it).
//
// The generator is the project's uniform generator (random/uniform.hpp) of
// its own, never the run's: bootstrap_generator(seed) is
// seeded_generator(1 + m mod (2^31 - 2)) with m the SplitMix64 mix of the
// seed, a clock value of the classic range 1..2^31 - 2, each a stream of its
// own, which every time_t holds (the WebAssembly build's is 32 bits);
// bootstrap_seed(run_seed, family) gives each family a seed of its own, so
// that families can be done in any order or at once.
#pragma once

#include <cstdint>
#include <vector>

#include "peakrisk/families/fit.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

struct fit_statistics {
  double ks = 0.0;
  double cvm = 0.0;
  double ad = 0.0;
};

// From f[i] = F(x(i)), log_f[i] = ln F(x(i)), log_s[i] = ln S(x(i)), i = 1..n,
// for the sorted sample.
fit_statistics edf_statistics(std::int32_t n, dvec f, dvec log_f, dvec log_s);

// The statistics of x[1..n] (any order) at a parametric fit.
fit_statistics goodness_of_fit(const family_fit& fit, std::int32_t n, dvec x);

std::uint64_t bootstrap_seed(std::uint64_t run_seed, family f);
generator bootstrap_generator(std::uint64_t seed);

struct bootstrap_result {
  std::int32_t samples = 0;
  std::int32_t at_least = 0;  // samples whose A2 is at least the sample's
  double ad_p = 1.0;
  // The samples' fits that the rules touched.
  std::int32_t unfittable = 0, shape_at_bound = 0, not_converged = 0;
  // For the probability plot, element i - 1 for the i-th smallest value:
  // its plotting position (i - 1/2)/n, the fitted quantile there, and the
  // envelope's lower and upper ends.
  std::vector<double> positions, fitted, lower, upper;
};

// The bootstrap of a parametric fit of x[1..n] (samples >= 1). An unfittable
// fit gives the empty result (samples 0, ad_p 1).
bootstrap_result parametric_bootstrap(const family_fit& fit, std::int32_t n, dvec x,
                                      std::uint64_t seed, std::int32_t samples = 999);

}  // namespace peakrisk
