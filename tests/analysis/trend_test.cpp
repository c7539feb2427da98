// The Mann-Kendall test and Sen's slope against SciPy (kendalltau,
// theilslopes) and Kendall's formulas evaluated in mpmath
// (tests/data/make_family_reference.py).
#include "peakrisk/analysis/trend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "families/reference.hpp"
#include "peakrisk/numeric/views.hpp"
#include "peakrisk/random/normal_cdf.hpp"

namespace {

using namespace peakrisk;
using peakrisk_test::family_records;

TEST(Trend, AgainstTheReferenceTable) {
  int records = 0;
  for (const auto& r : family_records("trend")) {
    std::vector<double> x = peakrisk_test::family_sample(r.fields[0]);
    std::vector<double> t = peakrisk_test::family_years(r.fields[0]);
    const std::int32_t n = static_cast<std::int32_t>(x.size());
    const trend_result got =
        mann_kendall(n, convert_dvector(t.data(), 1, n), convert_dvector(x.data(), 1, n));
    const std::string what = r.fields[0];
    EXPECT_TRUE(got.defined) << what;
    EXPECT_EQ(got.s, r.number(1)) << what;
    EXPECT_NEAR(got.variance, r.number(2), 1e-14 * r.number(2)) << what;
    EXPECT_NEAR(got.kendall_tau, r.number(3), 1e-14) << what;
    // The normal cdf's relative accuracy in the tail (random/normal_cdf.hpp).
    EXPECT_NEAR(got.p_value, r.number(4), 1e-9 * r.number(4)) << what;
    EXPECT_NEAR(got.sen_slope, r.number(5), 1e-14 * std::fabs(r.number(5))) << what;
    // SciPy's asymptotic p, without the continuity correction, from the
    // same S and variance: a check of the variance with ties in both.
    const double p_plain = 2.0 * normal_cdf(-std::fabs(got.s) / std::sqrt(got.variance));
    EXPECT_NEAR(p_plain, r.number(6), 1e-9 * r.number(6)) << what;
    ++records;
  }
  EXPECT_EQ(records, 6);
}

TEST(Trend, EdgesAreStated) {
  struct edge {
    const char* name;
    std::vector<double> t, x;
    bool defined;
    double slope;
  };
  const std::vector<edge> cases = {
      {"one year", {2000}, {5}, false, 0.0},
      {"all peaks equal", {1, 2, 3, 4}, {7, 7, 7, 7}, false, 0.0},
      {"all years equal", {5, 5, 5}, {1, 2, 3}, false, 0.0},
      {"two years", {1, 2}, {3, 5}, true, 2.0},
      {"rising with ties",
       {1, 2, 3, 4, 5},
       {1, 1, 2, 3, 3},
       true,
       0.5 * (0.5 + 2.0 / 3.0)},
  };
  for (const edge& c : cases) {
    std::vector<double> t = c.t, x = c.x;
    const std::int32_t n = static_cast<std::int32_t>(t.size());
    const trend_result r =
        mann_kendall(n, convert_dvector(t.data(), 1, n), convert_dvector(x.data(), 1, n));
    EXPECT_EQ(r.defined, c.defined) << c.name;
    EXPECT_EQ(r.sen_slope, c.slope) << c.name;
    EXPECT_TRUE(std::isfinite(r.p_value) && r.p_value > 0.0 && r.p_value <= 1.0)
        << c.name;
    if (!c.defined) {
      EXPECT_EQ(r.p_value, 1.0) << c.name;
    }
  }
  // tau-b of a record that never falls, with two ties: S = 8 of the 10
  // pairs, 8 untied in the peaks, so 8 / sqrt(8 * 10).
  std::vector<double> t = {1, 2, 3, 4, 5}, x = {1, 1, 2, 3, 3};
  EXPECT_DOUBLE_EQ(
      mann_kendall(5, convert_dvector(t.data(), 1, 5), convert_dvector(x.data(), 1, 5))
          .kendall_tau,
      8.0 / std::sqrt(80.0));
}

// Beyond 2^22 pairs the median is found without storing the slopes: the same
// value as the sorted slopes' middle (n = 2900: 4203550 pairs, an even count).
TEST(Trend, SenSlopeWithoutStoringThePairs) {
  const std::int32_t n = 2900;
  std::vector<double> t(n), x(n);
  std::uint32_t s = 12345;
  for (std::int32_t i = 0; i < n; ++i) {
    s = s * 1103515245u + 12345u;
    t[i] = 1000.0 + i;
    x[i] = 0.01 * i + static_cast<double>((s >> 8) % 1000) / 10.0;
  }
  std::vector<double> slopes;
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = i + 1; j < n; ++j)
      slopes.push_back((x[j] - x[i]) / (t[j] - t[i]));
  ASSERT_GT(slopes.size(), std::size_t{1} << 22);
  std::sort(slopes.begin(), slopes.end());
  const std::size_t m = slopes.size();
  const double want = 0.5 * (slopes[(m + 1) / 2 - 1] + slopes[m / 2]);
  EXPECT_EQ(
      sen_slope(n, convert_dvector(t.data(), 1, n), convert_dvector(x.data(), 1, n)),
      want);
}

}  // namespace
