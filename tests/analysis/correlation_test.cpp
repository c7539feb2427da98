// Rank correlations against SciPy on the realizations of a seeded run, and
// what SciPy has no answer for: constant series and inputs that the others
// determine.
#include "peakrisk/analysis/correlation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/analysis_fixture.hpp"

namespace {

using namespace peakrisk;
using namespace peakrisk_test;

const char* const input_columns[] = {"slope", "intercept", "resample_mean",
                                     "resample_tail_scale", "resample_max"};
const char* const statistic_columns[] = {"p05", "p25", "p50", "p75", "p95", "mean_risk"};

std::vector<std::vector<double>> fixture_inputs() {
  std::vector<std::vector<double>> inputs;
  for (const char* name : input_columns) inputs.push_back(fixture_column(name));
  return inputs;
}

int index_of(const char* const* names, int n, const std::string& name) {
  for (int i = 0; i < n; ++i)
    if (name == names[i]) return i;
  ADD_FAILURE() << "no column " << name;
  return 0;
}

TEST(MidRanks, TiesShareTheMeanOfTheirPositions) {
  const struct {
    std::vector<double> x, ranks;
  } cases[] = {
      {{3, 1, 4, 1, 5}, {3, 1.5, 4, 1.5, 5}},
      {{2, 2, 2}, {2, 2, 2}},
      {{-0.0, 0.0, 1e-300}, {1.5, 1.5, 3}},
      {{9, 8, 7, 7, 7, 6}, {6, 5, 3, 3, 3, 1}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(mid_ranks(c.x), c.ranks);
  // A column of the run full of ties: every resample maximum is a peak.
  EXPECT_EQ(mid_ranks(fixture_column("resample_max")),
            numbers_from(reference_lines("midranks").at(0), 1));
}

TEST(RankImportance, AgreesWithScipyOnTheRealizationsOfARun) {
  const auto inputs = fixture_inputs();
  std::vector<rank_importance> found;
  for (const char* stat : statistic_columns)
    found.push_back(rank_importance_of(inputs, fixture_column(stat)));
  for (const auto& w : reference_lines("spearman")) {
    const int k = index_of(statistic_columns, 6, w[0]);
    const int i = index_of(input_columns, 5, w[1]);
    const std::vector<double> want = numbers_from(w, 2);
    const rank_importance& f = found[static_cast<std::size_t>(k)];
    EXPECT_EQ(f.spearman[i].note, correlation_note::none);
    EXPECT_NEAR(f.spearman[i].r, want[0], 1e-13) << w[0] << " " << w[1];
    EXPECT_NEAR(f.spearman_interval[i].lower, want[1], 1e-13) << w[0] << " " << w[1];
    EXPECT_NEAR(f.spearman_interval[i].upper, want[2], 1e-13) << w[0] << " " << w[1];
  }
  // SciPy's partial correlations come from least squares on the other
  // inputs' ranks, ours from eliminating them in the correlation matrix.
  for (const auto& w : reference_lines("partial")) {
    const int k = index_of(statistic_columns, 6, w[0]);
    const int i = index_of(input_columns, 5, w[1]);
    const correlation& p = found[static_cast<std::size_t>(k)].partial[i];
    EXPECT_EQ(p.note, correlation_note::none);
    EXPECT_NEAR(p.r, numbers_from(w, 2)[0], 1e-11) << w[0] << " " << w[1];
  }
}

TEST(RankImportance, ConstantAndDeterminedSeriesGiveZeroWithANote) {
  // x0 and x1 have the same ranks (x1 = 2 x0 + 3), x2 is constant, x3 is
  // free; the output follows x0 with noise.
  std::vector<std::vector<double>> inputs(4);
  std::vector<double> output;
  for (int j = 0; j < 40; ++j) {
    const double x = (j * 17) % 40;
    inputs[0].push_back(x);
    inputs[1].push_back(2 * x + 3);
    inputs[2].push_back(7.5);
    inputs[3].push_back((j * 23) % 40);
    output.push_back(x + ((j * 7) % 11));
  }
  const rank_importance r = rank_importance_of(inputs, output);
  EXPECT_NEAR(r.spearman[0].r, r.spearman[1].r, 1e-15);
  EXPECT_EQ(r.spearman[2].note, correlation_note::constant_input);
  EXPECT_EQ(r.spearman[2].r, 0.0);
  EXPECT_EQ(r.spearman_interval[2].lower, 0.0);
  EXPECT_EQ(r.spearman_interval[2].upper, 0.0);
  EXPECT_EQ(r.partial[0].note, correlation_note::input_determined);
  EXPECT_EQ(r.partial[1].note, correlation_note::input_determined);
  EXPECT_EQ(r.partial[2].note, correlation_note::constant_input);
  EXPECT_EQ(r.partial[3].note, correlation_note::none);
  for (const auto& c : r.partial) EXPECT_FALSE(std::isnan(c.r));
  // The constant input is left out of the partial correlation of x3: it is
  // x3's partial correlation given x0 (or x1) alone.
  const rank_importance pair =
      rank_importance_of(std::vector<std::vector<double>>{inputs[0], inputs[3]}, output);
  EXPECT_NEAR(r.partial[3].r, pair.partial[1].r, 1e-14);

  const std::vector<double> flat(40, 0.25);
  const rank_importance none = rank_importance_of(inputs, flat);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(none.spearman[i].r, 0.0);
    EXPECT_EQ(none.partial[i].r, 0.0);
    EXPECT_NE(none.spearman[i].note, correlation_note::none);
  }
  EXPECT_EQ(none.spearman[0].note, correlation_note::constant_output);
  EXPECT_EQ(none.spearman[2].note, correlation_note::constant_input);
}

TEST(FisherInterval, EdgesOfTheRange) {
  EXPECT_EQ(fisher_interval(1.0, 100).lower, 1.0);
  EXPECT_EQ(fisher_interval(-1.0, 100).upper, -1.0);
  EXPECT_EQ(fisher_interval(0.5, 3).lower, -1.0);
  EXPECT_EQ(fisher_interval(0.5, 3).upper, 1.0);
  // Symmetric about 0, and half as wide for four times the pairs.
  const interval a = fisher_interval(0.0, 1003), b = fisher_interval(0.0, 4003);
  EXPECT_EQ(a.lower, -a.upper);
  EXPECT_NEAR(b.upper, a.upper / 2, 1e-4);
}

}  // namespace
