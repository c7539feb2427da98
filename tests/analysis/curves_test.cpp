// Curve grids: the log-spaced doses, the pointwise quantiles of a family by
// hand, and the band of probit curves against SciPy on the drawn pairs of a
// seeded run.
#include "peakrisk/analysis/curves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "peakrisk/numeric/owned.hpp"
#include "support/analysis_fixture.hpp"

namespace {

using namespace peakrisk;
using namespace peakrisk_test;

TEST(LogSpaced, EndsExactAndEqualRatios) {
  const std::vector<double> x = log_spaced(5.0, 400.0, 9);
  ASSERT_EQ(x.size(), 9u);
  EXPECT_EQ(x.front(), 5.0);
  EXPECT_EQ(x.back(), 400.0);
  for (std::size_t i = 1; i < x.size(); ++i)
    EXPECT_NEAR(x[i] / x[i - 1], std::pow(80.0, 1.0 / 8), 1e-14);
}

TEST(PointwiseQuantiles, EachPointOverTheCurves) {
  // Three points, forty curves: at point p curve j has the value p * j, in
  // an order that is not the curves' own.
  const owned_dmatrix family(1, 3, 1, 40);
  for (std::int32_t p = 1; p <= 3; ++p)
    for (std::int32_t j = 1; j <= 40; ++j) family[p][j] = p * ((j * 13) % 40 + 1);
  const rank_level levels[] = {{1, 40}, {20, 40}, {39, 40}};
  const auto q = pointwise_quantiles(family.get(), 3, 40, levels);
  EXPECT_EQ(q[0], (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(q[1], (std::vector<double>{20, 40, 60}));
  EXPECT_EQ(q[2], (std::vector<double>{39, 78, 117}));
}

TEST(ProbitBand, AgreesWithScipyOnTheDrawnPairsOfARun) {
  const std::vector<double>& slope = fixture_column("slope");
  const std::vector<double>& intercept = fixture_column("intercept");
  const auto m = static_cast<std::int32_t>(slope.size());
  const owned_dvector b(1, m), a(1, m);
  for (std::int32_t j = 1; j <= m; ++j) {
    b[j] = slope[static_cast<std::size_t>(j - 1)];
    a[j] = intercept[static_cast<std::size_t>(j - 1)];
  }
  std::vector<double> doses;
  std::vector<std::vector<double>> want;
  for (const auto& w : reference_lines("band")) {
    doses.push_back(std::stod(w[0]));
    want.push_back(numbers_from(w, 1));
  }
  const rank_level levels[] = {{1, 40}, {20, 40}, {39, 40}};
  const auto band = probit_band(doses, b.get(), a.get(), m, levels);
  // The run's normal distribution function is its own rational one, not SciPy's:
  // they agree to a few parts in 1e10 at these probits.
  for (std::size_t d = 0; d < doses.size(); ++d)
    for (std::size_t l = 0; l < 3; ++l)
      EXPECT_NEAR(band[l][d], want[d][l], 1e-9 * want[d][l]) << doses[d];
}

}  // namespace
