// Quantiles by rank, their order-statistic intervals and running quantiles:
// ranks by hand, running quantiles against NumPy on the realizations of a
// seeded run.
#include "peakrisk/analysis/order_statistics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/analysis_fixture.hpp"

namespace {

using namespace peakrisk;
using namespace peakrisk_test;

// The expected rank is m * num / den rounded down, then raised to at least 1: 1001 at 20/40 gives
// 500.5 and so 500, while 10 at 1/40 gives 0.25, which would be rank 0.
TEST(QuantileRank, TheTablesRuleKeptWithinTheSample) {
  const struct {
    std::int64_t m;
    rank_level level;
    std::int64_t rank;
  } cases[] = {
      {1000, {1, 40}, 25},   {1000, {39, 40}, 975}, {1001, {20, 40}, 500},
      {1001, {39, 40}, 975}, {501, {1, 40}, 12},    {10, {1, 40}, 1},
      {10, {39, 40}, 9},     {1, {39, 40}, 1},      {2000, {20, 40}, 1000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quantile_rank(c.m, c.level), c.rank)
        << c.m << " at " << c.level.num << "/" << c.level.den;
  const rank_level levels[] = {{1, 40}, {20, 40}, {39, 40}};
  // Unsorted on purpose: the ranks 1, 2 and 4 (from 0.125, 2.5 and 4.875) count in sorted order.
  EXPECT_EQ(sample_quantiles({5, 1, 4, 2, 3}, levels), (std::vector<double>{1, 2, 4}));
}

TEST(OrderStatisticInterval, RanksAroundMqClippedToTheSample) {
  const struct {
    std::int64_t m;
    double q;
    std::int64_t lower, upper;
  } cases[] = {
      {1000, 0.5, 469, 531},   {2000, 0.5, 956, 1044}, {501, 0.025, 5, 20},
      {1000, 0.975, 965, 985}, {20, 0.025, 1, 2},      {20, 0.975, 18, 20},
  };
  for (const auto& c : cases) {
    const rank_interval r = order_statistic_interval(c.m, c.q);
    EXPECT_EQ(r.lower, c.lower) << c.m << " " << c.q;
    EXPECT_EQ(r.upper, c.upper) << c.m << " " << c.q;
  }
}

TEST(LogSpacedCounts, FromFirstToLastWithoutRepeats) {
  EXPECT_EQ(log_spaced_counts(10, 10, 30), (std::vector<std::int64_t>{10}));
  // Only three whole numbers lie in 10..12, so the 30 asked for shrink to three.
  EXPECT_EQ(log_spaced_counts(10, 12, 30), (std::vector<std::int64_t>{10, 11, 12}));
  EXPECT_EQ(log_spaced_counts(10, 1000, 3), (std::vector<std::int64_t>{10, 100, 1000}));
  const auto k = log_spaced_counts(10, 2000, 30);
  EXPECT_EQ(k.size(), 30u);
  EXPECT_EQ(k.front(), 10);
  EXPECT_EQ(k.back(), 2000);
  for (std::size_t i = 1; i < k.size(); ++i) {
    EXPECT_GT(k[i], k[i - 1]);
    // Equal ratios, 200^(1/29) = 1.2006, up to the rounding to whole numbers.
    EXPECT_NEAR(static_cast<double>(k[i]) / k[i - 1], 1.2006,
                0.1 * 1.2006 + 1.0 / k[i - 1]);
  }
}

TEST(RunningQuantiles, AgreeWithNumpyOnTheRealizationsOfARun) {
  const rank_level levels[] = {{1, 40}, {20, 40}, {39, 40}};
  for (const auto& w : reference_lines("running")) {
    const std::int64_t k = std::stoll(w[1]);
    const std::int64_t counts[] = {k};
    const auto found = running_quantiles(fixture_column(w[0]), counts, levels);
    const std::vector<double> want = numbers_from(w, 2);
    // Results are indexed by level, then by count; a single count is passed, hence [0]. Equality
    // is exact, without tolerance.
    for (std::size_t l = 0; l < 3; ++l)
      EXPECT_EQ(found[l][0], want[l]) << w[0] << " " << k;
  }
}

}  // namespace
