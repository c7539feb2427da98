// The answer first, through the real program: the JSON's decision agrees
// with the summary, the targets and the table, and with the realizations
// file sorted; every interval printed holds the interval computed; the
// precision table flags its cells at the tolerance the run asked for; a
// note that begins with a file name keeps its case.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/run/decision.hpp"
#include "support/fixture.hpp"
#include "support/process.hpp"

namespace {

using namespace peakrisk_test;
using json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::Not;

struct run_files {
  run_result result;
  json doc;
  std::string html, csv;
};

run_files run_card(int outer, int inner, const std::vector<std::string>& options) {
  auto items = fixture_items();
  items[4] = std::to_string(outer);
  items[5] = std::to_string(inner);
  scratch_dir dir;
  dir.write("in.txt", input_text(items));
  std::vector<std::string> args = {"--seed", "77",     "--json",
                                   "r.json", "--html", "r.html"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"in.txt", "1"});
  run_files f;
  f.result = run_peakrisk(dir, args);
  if (f.result.status == 0) f.doc = json::parse(dir.read("r.json"));
  f.html = dir.read("r.html");
  f.csv = dir.exists("r.csv") ? dir.read("r.csv") : "";
  return f;
}

// Column c of the realizations file (its header skipped), sorted.
std::vector<double> sorted_column(const std::string& csv, std::size_t c) {
  std::vector<double> v;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string field;
    for (std::size_t i = 0; i <= c; ++i) std::getline(f, field, ',');
    v.push_back(std::strtod(field.c_str(), nullptr));
  }
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Answer, TheDecisionAgreesWithTheSummaryTheTargetsAndTheRealizations) {
  const run_files f = run_card(
      600, 150, {"--target", "2e-3", "--target", "0.05", "--realizations", "r.csv"});
  ASSERT_EQ(f.result.status, 0) << f.result.err;
  const json& d = f.doc["decision"];
  EXPECT_EQ(d["statistic"], "p95");
  EXPECT_EQ(d["realizations"], 600);
  const json& p95 = f.doc["summary"][4];
  for (const char* m : {"median", "lower", "upper"}) EXPECT_EQ(d[m], p95[m]) << m;
  EXPECT_EQ(d["upper_95"], f.doc["table"]["cells"][37][4]["value"]);
  EXPECT_EQ(d["upper_95_rank"], 570);  // floor(38 * 600 / 40)
  ASSERT_EQ(d["targets"].size(), 2u);
  for (std::size_t t = 0; t < 2; ++t) {
    const json& s = f.doc["targets"][t]["statistics"][4];
    for (const char* m : {"realizations_above", "share", "lower", "upper"})
      EXPECT_EQ(d["targets"][t][m], s[m]) << m;
  }
  // The console's answer comes from the percentile matrix's sorted row,
  // without the findings: the same numbers.
  const std::vector<double> row = sorted_column(f.csv, 10);  // p95
  ASSERT_EQ(row.size(), 600u);
  const peakrisk::owned_dvector sorted(1, 600);
  for (std::int32_t j = 1; j <= 600; ++j)
    sorted[j] = row[static_cast<std::size_t>(j - 1)];
  const peakrisk::decision_answer a =
      peakrisk::answer_of(sorted.get(), 600, peakrisk::statistic::p95, {2e-3, 0.05});
  EXPECT_EQ(a.over.median, d["median"].get<double>());
  EXPECT_EQ(a.upper_5, d["upper_95"].get<double>());
  for (std::size_t t = 0; t < 2; ++t) {
    EXPECT_EQ(a.targets[t].above.count, d["targets"][t]["realizations_above"]);
    EXPECT_EQ(a.targets[t].above.interval.lower, d["targets"][t]["lower"].get<double>());
  }
  // The panel states it at the top of the page, before the summary.
  const std::size_t panel = f.html.find("<section class=\"answer\" id=\"decision\">");
  ASSERT_NE(panel, std::string::npos);
  EXPECT_LT(panel, f.html.find("<section id=\"summary\">"));
  EXPECT_THAT(f.html, HasSubstr(d["targets"][1]["text"].get<std::string>() + "."));
  EXPECT_THAT(f.html, HasSubstr("the simulation's precision: "));
  EXPECT_THAT(f.html, HasSubstr("<summary>The statistical detail</summary>"));
  EXPECT_THAT(f.html, HasSubstr("570 of the 600 realizations lie at or below it"));
  // The mean's exceedance is in the summary too, not only in a table.
  EXPECT_THAT(f.html, HasSubstr("The mean yearly risk exceeds 5e-2 in "));
  EXPECT_THAT(f.html, Not(HasSubstr("with 95 % confidence")));
}

// "median M over the uncertainty, 95 % interval L to U" and "(the
// simulation's precision: L to U %)": the ends printed lie outside the ends
// computed (or on them).
TEST(Answer, EveryIntervalPrintedHoldsTheIntervalComputed) {
  const run_files f =
      run_card(700, 120, {"--target", "1e-3", "--target", "1e-2", "--target", "3e-2"});
  ASSERT_EQ(f.result.status, 0) << f.result.err;
  const std::regex risks(R"(95 % interval (\S+) to (\S+))");
  int seen = 0;
  for (const json& s : f.doc["summary"]) {
    std::smatch m;
    const std::string text = s["text"];
    ASSERT_TRUE(std::regex_search(text, m, risks)) << text;
    EXPECT_LE(std::stod(m[1]), s["lower"].get<double>()) << text;
    EXPECT_GE(std::stod(m[2]), s["upper"].get<double>()) << text;
    ++seen;
  }
  const std::regex shares(R"(precision: (\S+) to (\S+) %)");
  for (const json& t : f.doc["targets"])
    for (const json& s : t["statistics"]) {
      std::smatch m;
      const std::string text = s["text"];
      ASSERT_TRUE(std::regex_search(text, m, shares)) << text;
      EXPECT_LE(std::stod(m[1]) / 100, s["lower"].get<double>()) << text;
      EXPECT_GE(std::stod(m[2]) / 100, s["upper"].get<double>()) << text;
      ++seen;
    }
  EXPECT_EQ(seen, 6 + 3 * 6);
  // The table's cells on the page: "L – U" below each value.
  const std::regex cell("<span class=\"ci\">([^ <]+) \u2013 ([^ <]+)</span>");
  const json& cells = f.doc["table"]["cells"];
  std::size_t found = 0;
  const std::size_t from = f.html.find("<table id=\"precision-table\">");
  for (auto it = std::sregex_iterator(f.html.begin() + static_cast<long>(from),
                                      f.html.end(), cell);
       it != std::sregex_iterator() && found < 39 * 6; ++it, ++found) {
    const json& c = cells[found / 6][found % 6];
    EXPECT_LE(std::stod((*it)[1]), c["lower"].get<double>()) << it->str();
    EXPECT_GE(std::stod((*it)[2]), c["upper"].get<double>()) << it->str();
  }
  EXPECT_EQ(found, 39u * 6u);
}

// With --until-precise the table flags the cells beyond its tolerance (none
// once reached), the page and the JSON say the tolerance, and the count
// needed is said as an estimate with the option that gets there exactly.
TEST(Answer, ThePrecisionTableAtTheToleranceAskedFor) {
  const run_files fixed = run_card(600, 120, {});
  ASSERT_EQ(fixed.result.status, 0) << fixed.result.err;
  EXPECT_EQ(fixed.doc["table"]["tolerance"], 0.1);
  EXPECT_THAT(
      fixed.doc["precision"]["text"].get<std::string>(),
      ::testing::MatchesRegex("about [0-9]+ realizations would bring every cell of "
                              "the table within 10 % of its value \\(an estimate "
                              "from this run; --until-precise 0.1 runs until they "
                              "are, exactly\\)"));
  for (const auto& [tol, cap] : {std::pair{0.15, 0}, std::pair{0.05, 900}}) {
    std::vector<std::string> options = {"--until-precise", std::to_string(tol)};
    if (cap > 0)
      options.insert(options.end(), {"--max-realizations", std::to_string(cap)});
    const run_files f = run_card(600, 120, options);
    ASSERT_EQ(f.result.status, 0) << f.result.err;
    const json& table = f.doc["table"];
    EXPECT_EQ(table["tolerance"], tol);
    const int m = f.doc["until_precise"]["chosen"];
    // Each cell flagged exactly when its interval reaches beyond tol.
    std::size_t rows = 0;
    for (const json& row : table["cells"]) {
      bool any = false;
      for (const json& c : row) {
        const double lo = c["lower"], hi = c["upper"], v = c["value"];
        const bool beyond = hi != lo && !((hi - lo) / 2 / v <= tol);
        EXPECT_EQ(c["flagged"].get<bool>(), beyond) << c.dump();
        any = any || beyond;
      }
      rows += any;
    }
    EXPECT_EQ(table["rows_needing_more_realizations"].size(), rows);
    const std::string percent = tol == 0.15 ? "15 %" : "5 %";
    EXPECT_THAT(f.html, HasSubstr("exceeds " + percent +
                                  " of its value (the precision the "
                                  "run asked for): " +
                                  std::to_string(rows) + " of the 39 rows have one."));
    if (cap == 0) {
      EXPECT_EQ(rows, 0u) << "reached, by the rule the run stops by";
      EXPECT_GT(m, 600);
    } else {
      EXPECT_TRUE(f.doc["until_precise"]["capped"].get<bool>());
      EXPECT_GT(rows, 0u);
      EXPECT_THAT(f.doc["precision"]["text"].get<std::string>(),
                  HasSubstr("its cap of 900 stopped --until-precise 0.05"));
    }
  }
}

TEST(Answer, ANoteThatBeginsWithAFileNameKeepsItsCase) {
  scratch_dir dir;
  dir.write("oz8.toml", R"(title = "Short"
[record]
peaks = [12.0, 15.5, 9.8, 20.1, 11.4, 13.3, 17.9, 8.6, 10.2, 14.7, 16.0, 12.8]
[dose_response]
intercept = -5.8
intercept_se = 0.6
slope = 2.1
slope_se = 0.35
correlation = -0.85
[allowed]
minimum = 1.0
maximum = 400.0
[run]
realizations = 501
simulations = 150
seed = 3
)");
  const run_result r = run_peakrisk(dir, {"oz8.toml"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string html = dir.read("oz8.html");
  const std::size_t box = html.find("<div class=\"notes\" id=\"notes\">");
  ASSERT_NE(box, std::string::npos);
  EXPECT_EQ(html.substr(html.find("<li>", box), 18), "<li>oz8.toml:3:9: ");
  // On page 1: before the rest of the report.
  EXPECT_LT(box, html.find("<div class=\"rest\">"));
}

}  // namespace
