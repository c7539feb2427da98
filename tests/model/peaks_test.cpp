#include "peakrisk/model/peaks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/random/internal/testing.hpp"
#include "peakrisk/random/uniform.hpp"
#include "support/guarded.hpp"

namespace {

using namespace peakrisk;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using peakrisk_test::guarded;

// 36 sorted peaks whose top is 10, 12, 15, 20, with unequal gaps below.
std::vector<double> record36() {
  std::vector<double> v;
  for (int j = 1; j <= 32; ++j) v.push_back(1.0 + 0.008 * j * j);
  for (double top : {10.0, 12.0, 15.0, 20.0}) v.push_back(top);
  return v;
}

constexpr double scale36 = 22.0 / 3.0;  // (2 + 5 + 10 + 0.5 * 10) / 3

class Peaks : public ::testing::Test {
 protected:
  void SetUp() override { peakrisk::testing::reset_model_state(); }
};

TEST_F(Peaks, TailScaleIsTheMeanExcessPlusHalfTheThresholdOverK) {
  const guarded x(record36());
  struct Case {
    std::int32_t k;
    double scale;
  };
  const Case cases[] = {
      {3, 7.333333333333333}, {2, (3.0 + 8.0 + 6.0) / 2}, {1, 5.0 + 7.5}};
  for (const Case& c : cases) EXPECT_EQ(tail_scale(36, c.k, x.p), c.scale) << "k " << c.k;
}

TEST_F(Peaks, BodyInterpolatesTheRecordAtProbabilitiesJOverN) {
  const guarded x(record36());
  for (std::int32_t j = 1; j <= 33; ++j)
    EXPECT_DOUBLE_EQ(peak_quantile(36, 3, x.p, scale36, j / 36.0), x.p[j]) << "j " << j;
  for (std::int32_t j = 1; j <= 32; ++j)
    EXPECT_DOUBLE_EQ(peak_quantile(36, 3, x.p, scale36, (j + 0.5) / 36.0),
                     (x.p[j] + x.p[j + 1]) / 2)
        << "j " << j;
}

// Below x[1] the distribution runs linearly down to the anchor 0.0 at
// probability 0; the spare slot (NaN here) is never read.
TEST_F(Peaks, LowerAnchorIsZero) {
  const guarded x(record36());
  const double x1 = x.p[1];
  struct Case {
    double u;
    double value;
  };
  const Case cases[] = {{0.5 / 36, x1 / 2}, {0.25 / 36, x1 / 4}, {1e-9, x1 * 36e-9}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(peak_quantile(36, 3, x.p, scale36, c.u), c.value) << "u " << c.u;
}

TEST_F(Peaks, TailStartsAtTheThresholdAndIsExponential) {
  const guarded x(record36());
  const double scale = tail_scale(36, 3, x.p);
  EXPECT_DOUBLE_EQ(peak_quantile(36, 3, x.p, scale, 1.0 - 3.0 / 36.0), 10.0);
  EXPECT_NEAR(peak_quantile(36, 3, x.p, scale, 1.0 - 3.0 / (36.0 * std::exp(1.0))),
              10.0 + scale, 1e-12);
  // The largest value a uniform draw can reach, at u = 0.99999988:
  // 10 + scale * ln(3 / (36 (1 - u))), from a 40-digit evaluation at that double.
  EXPECT_NEAR(peak_quantile(36, 3, x.p, scale, 0.99999988), 108.63969458916858, 1e-12);
}

TEST_F(Peaks, QuantileIsNondecreasingAcrossTheWholeRange) {
  const guarded x(record36());
  double previous = 0.0;
  for (int i = 1; i < 100000; ++i) {
    const double q = peak_quantile(36, 3, x.p, scale36, i / 100000.0);
    ASSERT_GE(q, previous) << "u " << i / 100000.0;
    previous = q;
  }
}

// With the anchor 0.0 and the tail scale's extra 0.5 x[n-k] / k, the mean of
// the distribution (the integral of the quantile over u) is the mean of the
// record; an anchor a would move it by a / 2n, here at least 0.014.
//
// Midpoint rule on m = 36 * 100000 cells: the cell edges fall on every j/36,
// so on the linear body it is exact up to rounding (about 1e-9 for this sum).
// On the logarithmic tail it falls short by scale * ln(2) / (2 m) in the
// limit of many cells (Stirling's formula for the sum of ln(i + 1/2)), here
// 7.1e-7. The tolerance scale / m = 2.0e-6 covers both.
TEST_F(Peaks, MeanOfTheDistributionIsTheMeanOfTheRecord) {
  const guarded x(record36());
  double record_mean = 0.0;
  for (std::int32_t i = 1; i <= 36; ++i) record_mean += x.p[i];
  record_mean /= 36.0;

  struct Case {
    std::int32_t k;
  };
  for (const Case c : {Case{3}, Case{1}, Case{10}}) {
    const double scale = tail_scale(36, c.k, x.p);
    constexpr int cells = 36 * 100000;
    double sum = 0.0;
    for (int i = 0; i < cells; ++i)
      sum += peak_quantile(36, c.k, x.p, scale, (i + 0.5) / cells);
    EXPECT_NEAR(sum / cells, record_mean, scale / cells) << "k " << c.k;
  }
}

// n sorted peaks with unequal gaps and a steep top, for records of any length.
std::vector<double> record_of(std::int32_t n) {
  std::vector<double> v;
  for (std::int32_t j = 1; j <= n; ++j)
    v.push_back(1.0 + 0.008 * j * j * 1296.0 / (n * n) +
                (j > n - 4 ? 5.0 * (j - n + 4) : 0.0));
  return v;
}

// The batch form gives peak_quantile's bits for every kind of table value:
// each segment of the body with its joints, the anchor segment, the start of
// the tail, deep in the tail and the capped values; for the card's record,
// for short and long ones (which take the record's own segments rather than
// tables) and for long tails.
TEST_F(Peaks, QuantilesOfTableValuesGiveTheSameBits) {
  struct record_case {
    std::vector<double> record;
    std::int32_t k;
  };
  const record_case cases[] = {{record36(), 3},      {record_of(6), 1},
                               {record_of(64), 3},   {record_of(65), 3},
                               {record_of(200), 60}, {record_of(1000), 3}};
  for (const record_case& c : cases) {
    const auto n = static_cast<std::int32_t>(c.record.size());
    const guarded x(c.record);
    const double scale = tail_scale(n, c.k, x.p);
    std::vector<std::int32_t> v = {1, 2, 3, 2147483389, 2147483390, largest_table_value};
    for (std::int32_t j = 1; j < n; ++j) {
      const auto joint =
          static_cast<std::int32_t>(j / static_cast<double>(n) * 2147483647.0);
      for (std::int32_t d = -40; d <= 40; ++d) v.push_back(joint + d);
    }
    for (std::int32_t i = 0; i < 20000; ++i) v.push_back(1 + i * 107374);
    std::vector<double> q(v.size() + 2, -1.0);
    peak_quantiles(n, c.k, x.p, scale, static_cast<std::int32_t>(v.size()),
                   ivec{v.data(), -1}, dvec{q.data(), 0});
    for (std::size_t i = 0; i < v.size(); ++i)
      ASSERT_EQ(q[i + 1], peak_quantile(n, c.k, x.p, scale, uniform01_of(v[i])))
          << "n " << n << ", k " << c.k << ", table value " << v[i];
    EXPECT_EQ(q[0], -1.0);
    EXPECT_EQ(q[v.size() + 1], -1.0);
  }
}

// For a sorted source, counting the positions gives resample_peaks' sorted
// draws, with ties, and leaves the generator where it leaves it: for the
// card's record and for records whose counts do not fit on the stack.
TEST_F(Peaks, SortedResampleOfASortedRecordIsTheSortedResample) {
  std::vector<double> tied = record36();
  for (int i = 10; i < 20; ++i) tied[static_cast<std::size_t>(i)] = tied[9];
  std::vector<double> long_tied = record_of(1000);
  for (int i = 100; i < 400; ++i) long_tied[static_cast<std::size_t>(i)] = long_tied[99];
  for (const std::vector<double>& record :
       {record36(), tied, record_of(65), record_of(1000), long_tied}) {
    const guarded src(record);
    const auto n = static_cast<std::int32_t>(record.size());
    std::vector<double> runs[2];
    std::int32_t states[2];
    for (int way = 0; way < 2; ++way) {
      peakrisk::testing::reset_model_state();
      std::int32_t s = -5;
      guarded dest(std::vector<double>(record.size(), 0.0));
      for (int round = 0; round < 50; ++round) {
        if (way == 0)
          resample_peaks(n, src.p, dest.p, 1, &s);
        else
          resample_sorted_peaks(n, src.p, dest.p, &s);
        const auto values = dest.values();
        runs[way].insert(runs[way].end(), values.begin(), values.end());
      }
      EXPECT_TRUE(dest.guards_intact());
      states[way] = s;
    }
    EXPECT_EQ(runs[1], runs[0]) << "n " << n;
    EXPECT_EQ(states[1], states[0]) << "n " << n;
  }
}

// Fresh from -1 the first five draws fall on positions 3, 1, 4, 3, 5 of 5.
TEST_F(Peaks, ResampleDrawsWithReplacementAndSortsOnlyForFlagOne) {
  struct Case {
    std::int32_t flag;
    std::vector<double> dest;
  };
  const Case cases[] = {
      {0, {30, 10, 40, 30, 50}}, {1, {10, 30, 30, 40, 50}}, {2, {30, 10, 40, 30, 50}}};
  for (const Case& c : cases) {
    peakrisk::testing::reset_model_state();
    const guarded source({10, 20, 30, 40, 50});
    guarded dest({0, 0, 0, 0, 0});
    std::int32_t s = -1;
    resample_peaks(5, source.p, dest.p, c.flag, &s);
    EXPECT_EQ(dest.values(), c.dest) << "flag " << c.flag;
    EXPECT_EQ(s, 1399125485) << "exactly n draws";
    EXPECT_EQ(source.values(), (std::vector<double>{10, 20, 30, 40, 50}));
  }
}

TEST_F(Peaks, ResampleReadsOnlyPositionsOneToN) {
  std::vector<double> v(36);
  for (int i = 0; i < 36; ++i) v[i] = i + 1;
  const guarded source(v);
  guarded dest(v);
  std::vector<int> seen(37, 0);
  std::int32_t s = -11;
  for (int round = 0; round < 5000; ++round) {
    resample_peaks(36, source.p, dest.p, 0, &s);
    for (std::int32_t i = 1; i <= 36; ++i) {
      ASSERT_FALSE(std::isnan(dest.p[i]));
      ++seen[static_cast<int>(dest.p[i])];
    }
  }
  for (int j = 1; j <= 36; ++j) EXPECT_GT(seen[j], 4000) << "position " << j;
}

// Same draws as above: positions 3, 1, 4, 3, 5. Position q > offset copies
// source[q - offset]; the source holds n - offset values, NaN after them.
TEST_F(Peaks, ResampleWithOffsetDropsTheFirstPositions) {
  struct Case {
    std::int32_t offset;
    std::int32_t excluded, kept;
    std::vector<double> dest;
  };
  const Case cases[] = {
      {0, 0, 5, {10, 30, 30, 40, 50}},  // resample_peaks with sorting
      {2, 1, 4, {10, 10, 20, 30, -1}}, {3, 3, 2, {10, 20, -1, -1, -1}},
      {5, 5, 0, {-1, -1, -1, -1, -1}}, {7, 5, 0, {-1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    peakrisk::testing::reset_model_state();
    std::vector<double> v = {10, 20, 30, 40, 50};
    for (std::int32_t i = 5 - c.offset; i < 5; ++i)
      if (i >= 0) v[i] = nan;
    const guarded source(v);
    guarded dest({-1, -1, -1, -1, -1});
    std::int32_t s = -1, excluded = -9, kept = -9;
    resample_peaks_offset(5, c.offset, source.p, dest.p, &excluded, &kept, &s);
    EXPECT_EQ(excluded, c.excluded) << "offset " << c.offset;
    EXPECT_EQ(kept, c.kept) << "offset " << c.offset;
    EXPECT_EQ(dest.values(), c.dest) << "offset " << c.offset;
    EXPECT_EQ(s, 1399125485) << "exactly n draws";
  }
}

// x[i] sits at probability (i - 1)/(n - 1). The first two draws from -1,
// 0.41599935685098144 and 0.09196489075755929, give t = 4u = 1.66399742740...
// (between x[2] and x[3]) and 0.36785956303... (between x[1] and x[2]).
TEST_F(Peaks, EmpiricalDeviateInterpolatesBetweenNeighbours) {
  const guarded x({1, 2, 4, 8, 16});
  std::int32_t s = -1;
  EXPECT_NEAR(empirical_deviate(5, x.p, &s), 2.0 + 2.0 * 0.66399742740392576, 1e-14);
  EXPECT_NEAR(empirical_deviate(5, x.p, &s), 1.0 + 1.0 * 0.36785956303023716, 1e-14);
}

TEST_F(Peaks, EmpiricalDeviateStaysBetweenTheSmallestAndLargestPeak) {
  for (const std::vector<double>& v :
       {std::vector<double>{3, 7}, std::vector<double>{1, 2, 4, 8, 16}, record36()}) {
    const guarded x(v);
    std::int32_t s = -23;
    double lo = v.back(), hi = v.front();
    for (int i = 0; i < 200000; ++i) {
      const double d = empirical_deviate(x.n, x.p, &s);
      ASSERT_FALSE(std::isnan(d)) << "read outside 1..n";
      lo = std::fmin(lo, d);
      hi = std::fmax(hi, d);
    }
    EXPECT_GE(lo, v.front());
    EXPECT_LE(hi, v.back());
    EXPECT_LT(lo, v.front() + 1e-3 * (v.back() - v.front()));
    EXPECT_GT(hi, v.back() - 1e-3 * (v.back() - v.front()));
  }
}

}  // namespace
