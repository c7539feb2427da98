/*
 * Checks the sample mean and variance on vectors indexed from 1, and a rounding to 32-bit integers
 * that sends halves to the lower neighbour, also where it turns a sample size and a level into a
 * percentile index.
 */
#include "peakrisk/numeric/moment.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "peakrisk/numeric/rounding.hpp"

namespace {

using namespace peakrisk;

TEST(Moment, MeanAndVarianceOfSmallSamples) {
  struct moment_case {
    std::vector<double> data;
    double mean, variance;
  };
  // The variance divides by n - 1: the eight values sum to 40, their squared deviations from 5 sum
  // to 32, and 32 / 7 is expected.
  const moment_case cases[] = {
      {{1, 3}, 2.0, 2.0},
      {{2, 4, 4, 4, 5, 5, 7, 9}, 5.0, 32.0 / 7.0},
      {{5, 5, 5}, 5.0, 0.0},
      {{1e9 + 1, 1e9 + 2, 1e9 + 3}, 1e9 + 2, 1.0},  // the corrected pass keeps this exact
  };
  for (const auto& c : cases) {
    const auto n = static_cast<std::int32_t>(c.data.size());
    dvec p = dvector(1, n);
    for (std::int32_t i = 1; i <= n; ++i) p[i] = c.data[i - 1];
    // No case expects -1, so a result left unwritten fails.
    double mean = -1, var = -1;
    moment(p, n, &mean, &var);
    EXPECT_EQ(mean, c.mean);
    EXPECT_DOUBLE_EQ(var, c.variance);
    free_dvector(p, 1, n);
  }
}

TEST(MomentDeathTest, NeedsTwoValues) {
  dvec p = dvector(1, 1);
  p[1] = 1.0;
  double mean = 0, var = 0;
  EXPECT_EXIT(moment(p, 1, &mean, &var), ::testing::ExitedWithCode(1),
              ::testing::HasSubstr("\nn must be at least 2 in moment\n"));
  EXPECT_EXIT(moment(p, 0, &mean, &var), ::testing::ExitedWithCode(1),
              ::testing::HasSubstr("\nn must be at least 2 in moment\n"));
  // The exits happen in child processes, so the vector still belongs to this one.
  free_dvector(p, 1, 1);
}

TEST(Lround, HalvesGoDown) {
  struct round_case {
    double x;
    std::int32_t want;
  };
  const round_case cases[] = {
      {2.5, 2},           {2.51, 3},
      {3.49, 3},          {3.0, 3},
      {0.5, 0},           {-0.5, -1},
      {-2.4, -2},         {-2.5, -3},
      {-2.6, -3},         {27.5, 27},
      {712.5, 712},       {950.95, 951},
      {1e12, 2147483647}, {-1e12, -2147483647 - 1},
  };
  // Qualified to keep out the C library's lround, which rounds halves away from zero.
  for (const auto& c : cases) EXPECT_EQ(peakrisk::lround(c.x), c.want) << c.x;
}

TEST(Lround, PercentileIndicesOfTheRun) {
  const double levels[] = {0.05, 0.25, 0.5, 0.75, 0.95};
  struct index_case {
    std::int32_t n;
    std::int32_t want[5];
  };
  // For n = 250, level 0.05 gives 12.5 and index 12; for n = 1001, level 0.75 gives 750.75 and
  // index 751.
  const index_case cases[] = {
      {11, {1, 3, 5, 8, 10}},           {30, {1, 7, 15, 22, 28}},
      {250, {12, 62, 125, 187, 237}},   {1000, {50, 250, 500, 750, 950}},
      {1001, {50, 250, 500, 751, 951}},
  };
  for (const auto& c : cases)
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(peakrisk::lround(c.n * levels[k]), c.want[k]) << c.n << " " << levels[k];
}

}  // namespace
