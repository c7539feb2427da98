// The console's answer and the table's precision, from values: the lines as
// a terminal shows them, and which cells a tolerance flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/statistics.hpp"
#include "peakrisk/writers/echo.hpp"
#include "peakrisk/writers/findings_text.hpp"

namespace {

using namespace peakrisk;

decision_answer example_answer() {
  decision_answer a;
  a.of = statistic::p95;
  a.realizations = 13802;
  a.over = {3.933e-2, 7.32e-3, 1.533e-1};
  a.upper_5 = 0.1254;
  a.upper_5_rank = 13111;
  exceedance above;
  above.count = 13181;
  above.share = 13181 / 13802.0;
  above.interval = {0.9514, 0.9585};
  a.targets.push_back({1e-2, above});
  exceedance all;
  all.count = 13802;
  all.share = 1.0;
  all.interval = {0.99973, 1.0};
  a.targets.push_back({1e-3, all});
  return a;
}

TEST(ConsoleAnswer, TheLinesAfterTheClosingLines) {
  console_answer c;
  c.answer = example_answer();
  c.scale = 0.8;
  c.outputs = {{"dose-risk file", "ozone-out/ozone.dr"},
               {"HTML report", "ozone-out/ozone.html"},
               {"realizations file", "odd\x1b]0;name.csv"}};
  EXPECT_EQ(
      answer_lines(c),
      " The 95th-percentile yearly risk, from the 13802 realizations run: median\n"
      "   3.9e-2 over what is uncertain; 95 % of the realizations between 7.3e-3 and\n"
      "   1.6e-1\n"
      " The 95th-percentile yearly risk is above the target 1e-2 in 96 % of the\n"
      "   realizations of what is uncertain (the simulation's precision: 95 to 96 %)\n"
      " The 95th-percentile yearly risk is above the target 1e-3 in 100 % of the\n"
      "   realizations of what is uncertain (the simulation's precision: 99.97 to\n"
      "   100 %)\n"  // a number keeps its sign on its line
      " The peaks were multiplied by 0.8 before the run (a scenario)\n"
      " Written:\n"
      "   dose-risk file     ozone-out/ozone.dr\n"
      "   HTML report        ozone-out/ozone.html\n"
      "   realizations file  odd\\x1b]0;name.csv\n"
      "\n");
  // Without targets or a scale: the statistic's median and interval alone.
  console_answer plain;
  plain.answer = example_answer();
  plain.answer.of = statistic::mean;
  plain.answer.targets.clear();
  EXPECT_EQ(answer_lines(plain),
            " The mean yearly risk, from the 13802 realizations run: median 3.9e-2 over\n"
            "   what is uncertain; 95 % of the realizations between 7.3e-3 and 1.6e-1\n"
            "\n");
}

TEST(DecisionStatistic, KeysReadBack) {
  for (const statistic k : every_statistic)
    EXPECT_EQ(statistic_of_key(statistic_keys[k]), k);
  for (const char* other : {"p05", "P95", "", "median", "p95 "})
    EXPECT_FALSE(statistic_of_key(other).has_value()) << other;
}

// A cell is flagged at a tolerance by the rule the precision loop stops by:
// its interval's half-width beyond tol of its value; an interval of one
// value never, one around 0 always.
TEST(TablePrecision, FlagsAtTheTolerance) {
  std::vector<per_statistic<table_cell>> table(2);
  for (auto& row : table)
    for (const statistic k : every_statistic) row[k] = {1.0, 0.97, 1.03};
  table[0][statistic::p05] = {1.0, 0.9, 1.16};   // half-width 13 %
  table[0][statistic::p25] = {1.0, 0.92, 1.08};  // 8 %
  table[1][statistic::mean] = {0.0, 0.0, 0.1};   // around 0
  table[1][statistic::p50] = {0.0, 0.0, 0.0};    // one value
  const struct {
    double tol;
    int rows;
    int flagged;
    std::int64_t p05_needs;
  } cases[] = {{0.1, 2, 2, 1690}, {0.05, 2, 3, 6760}, {0.2, 1, 1, 0}};
  for (const auto& c : cases) {
    const table_precision p = precision_of_table(table, 1000, c.tol);
    EXPECT_EQ(p.tolerance, c.tol);
    EXPECT_EQ(p.imprecise_rows, c.rows) << c.tol;
    int flagged = 0;
    for (const auto& row : p.imprecise)
      for (const bool b : row) flagged += b;
    EXPECT_EQ(flagged, c.flagged) << c.tol;
    EXPECT_EQ(p.cell_needed[statistic::p05], c.p05_needs) << c.tol;
    EXPECT_EQ(p.cell_needed[statistic::mean], realizations_unreachable) << c.tol;
    EXPECT_EQ(p.imprecise[1][statistic::p50], false);
  }
  EXPECT_EQ(tolerance_text(0.07), "7 %");
  EXPECT_EQ(tolerance_text(0.025), "2.5 %");
}

}  // namespace
