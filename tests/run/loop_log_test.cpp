// The realization log of the nested loop, in-process: keeping it changes
// nothing the loop computes, it holds what each realization drew and
// selected, and it is the same on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/loop.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/run/statistics.hpp"

namespace {

using namespace peakrisk;

// The tolerance on the mean slope further down uses 24.0, just under sqrt(600) = 24.49, so a new
// n_outer needs a new figure there.
constexpr std::int32_t n_outer = 600, n_inner = 97;

std::vector<double> percent_levels() {
  std::vector<double> levels;
  for (int g = 1; g <= 99; ++g) levels.push_back(g / 100.0);
  return levels;
}

// A run without a log fills pct alone; store stays null and the members after pct stay as they
// were constructed. The 1 by 1 matrix is only a start value that the move in run() replaces.
struct logged_run {
  std::unique_ptr<realization_store> store;
  owned_dmatrix pct{1, 1, 1, 1};
  dvec slope, intercept, mean, scale, max;
  dmat statistics, grid;
};

// The fixture's record and parameters.
void run(logged_run* r, bool keep_log, std::int32_t workers, bool full_sort) {
  run_setup s;
  s.n_outer = n_outer;
  s.n_inner = n_inner;
  s.intercept = -5.0, s.intercept_se = 0.8, s.slope = 2.0, s.slope_se = 0.3;
  s.rho = -0.5, s.min_conc = 0.1, s.max_conc = 1000.0;
  std::vector<double> peaks;
  // A multiple of 7 counts double: i = 6 gives 7, i = 7 gives 15, i = 8 gives 9. The peaks are
  // therefore not in ascending order, and no value occurs twice.
  for (std::int32_t i = 1; i <= 36; ++i)
    peaks.push_back(1.0 + i * (i % 7 == 0 ? 2.0 : 1.0));
  s.record = make_record(peaks, 3);
  loop_options options;
  options.workers = workers;
  options.full_sort = full_sort;
  // Each call builds its generator anew from 777, so two runs start from the same state and can be
  // compared value by value.
  generator g = seeded_generator(777);
  const log_contents contents{percent_levels(), {}, {}, false};
  outcome<loop_run> done =
      run_loop(s, g, options, {}, keep_log ? &contents : nullptr, std::nullopt);
  ASSERT_TRUE(done) << done.error().message;
  r->pct = std::move(done->result.pct);
  if (!done->store) return;
  r->store = std::move(done->store);
  const realization_log& log = r->store->log;
  r->slope = log.slope, r->intercept = log.intercept, r->mean = log.resample_mean;
  r->scale = log.resample_scale, r->max = log.resample_max;
  r->statistics = log.statistics, r->grid = log.grid;
}

TEST(RealizationLog, KeepingItChangesNothing) {
  // The two runs differ in keep_log alone. The comparison is exact, with no tolerance, so a draw
  // taken for the log would show up in the percentiles.
  logged_run plain, logged;
  run(&plain, false, 0, false);
  run(&logged, true, 0, false);
  for (std::int32_t k = 1; k <= 6; ++k)
    for (std::int32_t j = 1; j <= n_outer; ++j)
      ASSERT_EQ(plain.pct[k][j], logged.pct[k][j]) << k << " " << j;
}

TEST(RealizationLog, HoldsEachRealizationInIndexOrder) {
  logged_run r;
  run(&r, true, 0, false);
  std::int32_t ranks[5];
  percentile_ranks(n_inner, ranks);
  for (std::int32_t j = 1; j <= n_outer; ++j) {
    // The grid levels 0.05, 0.25, ... select the statistics' own ranks.
    const int at[5] = {5, 25, 50, 75, 95};
    for (int k = 0; k < 5; ++k) {
      // ranks counts from 0 and the rows of statistics from 1, so ranks[k] belongs to row k + 1.
      // Row 6 has no rank in this list and is left out here.
      ASSERT_EQ(grid_rank(n_inner, at[k] / 100.0), ranks[k]);
      EXPECT_EQ(r.grid[at[k]][j], r.statistics[k + 1][j]) << j;
    }
    // Equal neighbours are allowed: 99 levels select among 97 simulations, so some levels must
    // share a rank.
    for (std::int32_t g = 2; g <= 99; ++g) EXPECT_LE(r.grid[g - 1][j], r.grid[g][j]);
    EXPECT_GT(r.scale[j], 0.0);
    EXPECT_LE(r.mean[j], r.max[j]);
    EXPECT_LE(r.max[j], 71.0);  // the record's largest peak, 1 + 35 * 2
  }
  // Sorted row by row, the statistics are the percentile matrix.
  for (std::int32_t k = 1; k <= 6; ++k) {
    // Column j of the log belongs to one realization, while each row of pct is sorted by itself,
    // so its column j can mix realizations. Sorting a copy of the logged row makes the two
    // comparable.
    std::vector<double> row;
    for (std::int32_t j = 1; j <= n_outer; ++j) row.push_back(r.statistics[k][j]);
    std::sort(row.begin(), row.end());
    for (std::int32_t j = 1; j <= n_outer; ++j) ASSERT_EQ(row[j - 1], r.pct[k][j]);
  }
  // The slopes are drawn around 2.0 with standard error 0.3.
  double sum = 0.0;
  for (std::int32_t j = 1; j <= n_outer; ++j) sum += r.slope[j];
  // The mean of 600 slopes has a standard error of 0.3 / 24.49 = 0.012; the tolerance of 0.05 is
  // about four of them.
  EXPECT_NEAR(sum / n_outer, 2.0, 4 * 0.3 / 24.0);
}

TEST(RealizationLog, SameOnEveryPath) {
  logged_run base;
  run(&base, true, 0, false);
  // With the base run these cover both sort settings, each with zero workers and with several.
  for (const auto& [workers, full_sort] :
       {std::pair{3, false}, std::pair{0, true}, std::pair{2, true}}) {
    logged_run other;
    run(&other, true, workers, full_sort);
    // Comparing at the same j, without sorting first, also checks that the order in which workers
    // finish does not move a realization.
    for (std::int32_t j = 1; j <= n_outer; ++j) {
      ASSERT_EQ(other.slope[j], base.slope[j]);
      ASSERT_EQ(other.intercept[j], base.intercept[j]);
      ASSERT_EQ(other.mean[j], base.mean[j]);
      ASSERT_EQ(other.scale[j], base.scale[j]);
      ASSERT_EQ(other.max[j], base.max[j]);
      for (std::int32_t k = 1; k <= 6; ++k)
        ASSERT_EQ(other.statistics[k][j], base.statistics[k][j]);
      for (std::int32_t g = 1; g <= 99; ++g) ASSERT_EQ(other.grid[g][j], base.grid[g][j]);
    }
  }
}

}  // namespace
