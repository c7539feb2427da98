// The Clopper-Pearson interval and the functions under it, against SciPy and
// mpmath (tests/data/make_binomial_reference.py).
#include "peakrisk/analysis/binomial.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace peakrisk;

// |got - want| within rel times |want| (or rel itself near zero).
void expect_close(double got, double want, double rel, const std::string& what) {
  EXPECT_LE(std::fabs(got - want), rel * std::max(std::fabs(want), 1e-300) + 1e-300)
      << what << ": got " << got << ", want " << want;
}

TEST(Binomial, AgainstTheReferenceTable) {
  std::ifstream in(std::string(PEAKRISK_TEST_DATA) + "/binomial_reference.txt");
  ASSERT_TRUE(in);
  int intervals = 0, gammas = 0, betas = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string kind;
    f >> kind;
    if (kind == "interval") {
      std::int64_t k = 0, n = 0;
      double lower = 0, upper = 0;
      f >> k >> n >> lower >> upper;
      const proportion_interval got = clopper_pearson(k, n);
      const double rel = n <= 10000 ? 2e-12 : 5e-11;
      const std::string what = std::to_string(k) + " of " + std::to_string(n);
      expect_close(got.lower, lower, rel, what + " lower");
      expect_close(got.upper, upper, rel, what + " upper");
      ++intervals;
    } else if (kind == "log_gamma") {
      double x = 0, want = 0;
      f >> x >> want;
      EXPECT_LE(std::fabs(log_gamma_of(x) - want), 1e-14 * std::max(1.0, std::fabs(want)))
          << x;
      ++gammas;
    } else if (kind == "beta") {
      double x = 0, a = 0, b = 0, want = 0;
      f >> x >> a >> b >> want;
      expect_close(regularized_beta(x, a, b), want, 2e-12, line);
      ++betas;
    }
  }
  EXPECT_GE(intervals, 15);
  EXPECT_GE(gammas, 9);
  EXPECT_GE(betas, 5);
}

TEST(Binomial, EdgesOfTheInterval) {
  // None seen: the lower bound is 0; all seen: the upper bound is 1; the
  // interval always holds the observed share.
  EXPECT_EQ(clopper_pearson(0, 700).lower, 0.0);
  EXPECT_EQ(clopper_pearson(700, 700).upper, 1.0);
  for (std::int64_t k : {0, 1, 17, 350, 699, 700}) {
    const proportion_interval r = clopper_pearson(k, 700);
    EXPECT_LE(r.lower, k / 700.0);
    EXPECT_GE(r.upper, k / 700.0);
    EXPECT_LT(r.lower, r.upper);
  }
}

}  // namespace
