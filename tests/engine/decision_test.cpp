// What a decision needs, through run(): the targets against the
// realizations file, the same on every path and leaving the three files as
// they were; --until-precise as the fixed run of the count it chose; and
// each set-up that deserves a note.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "peakrisk/engine.hpp"
#include "support/fixture.hpp"
#include "support/process.hpp"
#include "support/times_aside.hpp"

namespace {

using namespace peakrisk_test;
using json = nlohmann::ordered_json;

// The fixture's input with some items replaced. Items are numbered from 1, as in the program's
// messages, hence the shift by one.
std::vector<std::string> items_with(std::vector<std::pair<int, std::string>> edits) {
  auto items = fixture_items();
  for (const auto& [item, text] : edits) items[static_cast<std::size_t>(item - 1)] = text;
  return items;
}

peakrisk::run_request request_of(const std::vector<std::string>& items) {
  peakrisk::run_request q;
  q.input_text = input_text(items);
  q.input_name = "in.txt";
  // Fixed, so that two runs of the same items draw the same values and their files can be
  // compared.
  q.seed_time = 424242;
  return q;
}

std::map<std::string, std::string> files_of(const peakrisk::run_result& r) {
  std::map<std::string, std::string> files;
  for (const auto& f : r.files) files[f.name] = f.bytes;
  return files;
}

// Splits at each comma with no regard to quotes, which is enough for plain names and numbers. An
// empty field at the end of a line is dropped.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream f(line);
    for (std::string field; std::getline(f, field, ',');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// The value of rank floor(q m) (at least 1) of the values sorted.
double at_level(std::vector<double> v, int num, int den) {
  std::sort(v.begin(), v.end());
  // Multiplying before dividing in whole numbers gives the exact floor: 600 values at 38/40 give
  // rank 570, index 569. The list must not be empty.
  const auto rank = std::max<std::size_t>(1, v.size() * num / den);
  return v[rank - 1];
}

TEST(Decision, TargetsAsTheRealizationsFileHasThem) {
  peakrisk::run_request q = request_of(items_with({{5, "600"}, {6, "200"}}));
  q.targets = {1e-3, 2e-2};
  q.json = "r.json";
  q.realizations = "r.csv";
  const peakrisk::run_result r = peakrisk::run(q);
  ASSERT_EQ(r.status, 0) << r.diagnostics;
  const auto files = files_of(r);
  const json doc = json::parse(files.at("r.json"));
  const auto rows = csv_rows(files.at("r.csv"));
  ASSERT_EQ(rows.size(), 601u);
  EXPECT_EQ(rows[0].back(), "above_2e-02");
  EXPECT_EQ(rows[0][rows[0].size() - 2], "above_1e-03");
  // Counted from 0, columns 6 to 11 of the file hold these six statistics in this order, and
  // column 12 + t the share of years above target t.
  const char* columns[] = {"p05", "p25", "p50", "p75", "p95", "mean_risk"};
  for (std::size_t t = 0; t < 2; ++t) {
    const double target = q.targets[t];
    const json& found = doc["targets"][t];
    EXPECT_EQ(found["target"].get<double>(), target);
    std::vector<double> shares;
    for (std::size_t j = 1; j < rows.size(); ++j)
      shares.push_back(std::stod(rows[j][12 + t]));
    // Each share is a whole number of the 200 years.
    for (const double s : shares) EXPECT_EQ(std::round(s * 200) / 200, s);
    EXPECT_EQ(found["years_above"]["median"].get<double>(), at_level(shares, 20, 40));
    EXPECT_EQ(found["years_above"]["upper_95"].get<double>(), at_level(shares, 38, 40));
    for (std::size_t k = 0; k < 6; ++k) {
      // Recounted from the file with a strict comparison: a risk equal to the target does not
      // count as above.
      std::int64_t above = 0;
      for (std::size_t j = 1; j < rows.size(); ++j)
        above += std::stod(rows[j][6 + k]) > target;
      const json& s = found["statistics"][k];
      EXPECT_EQ(s["realizations_above"].get<std::int64_t>(), above) << columns[k];
      EXPECT_EQ(s["share"].get<double>(), above / 600.0) << columns[k];
      EXPECT_LE(s["lower"].get<double>(), above / 600.0);
      EXPECT_GE(s["upper"].get<double>(), above / 600.0);
    }
  }
  // The percentiles of a realization, found by selection, bracket the share
  // its years counted: the value of rank r among the 200 sorted risks above
  // the target puts ranks r..200 above it, at or below it ranks 1..r.
  const int ranks[] = {10, 50, 100, 150, 190};  // lround(200 * level)
  // For p95 the rank is 190: a value above the target puts ranks 190 to 200 above it, so the share
  // is at least 11/200 = 0.055; otherwise it is at most 10/200 = 0.05. The mean has no rank, so
  // the loop over k stops at five.
  for (std::size_t j = 1; j < rows.size(); ++j)
    for (std::size_t t = 0; t < 2; ++t) {
      const double share = std::stod(rows[j][12 + t]);
      for (std::size_t k = 0; k < 5; ++k) {
        if (std::stod(rows[j][6 + k]) > q.targets[t]) {
          EXPECT_GE(share, (200 - ranks[k] + 1) / 200.0) << j << " " << columns[k];
        } else {
          EXPECT_LE(share, (200 - ranks[k]) / 200.0) << j << " " << columns[k];
        }
      }
    }
}

TEST(Decision, TargetsAreTheSameOnEveryPathAndLeaveTheThreeFiles) {
  const auto items = items_with({{5, "700"}, {6, "130"}});
  // The plain run asks for no targets and no further outputs; it shows what the three files hold
  // without them.
  peakrisk::run_request plain = request_of(items);
  const auto plain_files = files_of(peakrisk::run(plain));
  peakrisk::run_request base = request_of(items);
  base.targets = {5e-3, 1e-2, 0.05};
  base.json = "r.json";
  base.realizations = "r.csv";
  const peakrisk::run_result b = peakrisk::run(base);
  ASSERT_EQ(b.status, 0) << b.diagnostics;
  const auto base_files = files_of(b);
  for (const char* classic : {"dose.txt", "pct.txt"})
    EXPECT_EQ(base_files.at(classic), plain_files.at(classic)) << classic;
  // The reports are compared from the seed line on, not whole, because a report also states its
  // computation time, which can differ between runs.
  EXPECT_EQ(from_seed_line(base_files.at("report.txt")),
            from_seed_line(plain_files.at("report.txt")));
  // Three threads, then one thread with a full sort: neither the split of the work nor the way
  // percentiles are found may change a result.
  for (const auto& [threads, full_sort] : {std::pair{3, false}, std::pair{1, true}}) {
    peakrisk::run_request other = base;
    other.threads = threads;
    other.full_sort = full_sort;
    const auto files = files_of(peakrisk::run(other));
    EXPECT_EQ(without_session(files.at("r.json")),
              without_session(base_files.at("r.json")));
    EXPECT_EQ(files.at("r.csv"), base_files.at("r.csv"));
  }
}

// Every cell's interval within tol of its value, or a single value.
bool all_precise(const json& doc, double tol) {
  for (const auto& row : doc["table"]["cells"])
    for (const auto& c : row) {
      const double lo = c["lower"], hi = c["upper"], v = c["value"];
      // Half the interval's width is held against the value: 0.009 to 0.012 around 0.01 has a
      // half-width of 0.0015, within the 0.002 that tol = 0.2 allows. An interval of no width
      // passes whatever the value.
      if (hi != lo && !((hi - lo) / 2 <= tol * v)) return false;
    }
  return true;
}

// The count the run settled on is read from its JSON and given to a second run as item 5.
// Extending a run must give the same files as asking for that count at the start.
TEST(Decision, UntilPreciseIsTheFixedRunOfTheCountItChose) {
  const auto items = items_with({{5, "600"}, {6, "150"}});
  peakrisk::run_request q = request_of(items);
  q.until_precise = 0.2;
  q.threads = 2;
  q.json = "r.json";
  q.realizations = "r.csv";
  const peakrisk::run_result r = peakrisk::run(q);
  ASSERT_EQ(r.status, 0) << r.diagnostics;
  const auto files = files_of(r);
  const json doc = json::parse(files.at("r.json"));
  const json& chosen = doc["until_precise"];
  EXPECT_EQ(chosen["started"], 600);
  EXPECT_FALSE(chosen["capped"].get<bool>());
  const int m = chosen["chosen"];
  // The start must be too small for the precision; otherwise the run would not be extended and the
  // comparison below would show nothing.
  EXPECT_GT(m, 600);
  EXPECT_TRUE(all_precise(doc, 0.2));
  EXPECT_THAT(r.diagnostics, ::testing::HasSubstr("precision 0.2: 600 realizations run"));

  auto fixed_items = items;
  fixed_items[4] = std::to_string(m);
  // This run keeps the default thread number and asks for no JSON, so the JSON is left out of the
  // comparison.
  peakrisk::run_request fixed = request_of(fixed_items);
  fixed.realizations = "r.csv";
  const auto fixed_files = files_of(peakrisk::run(fixed));
  for (const char* name : {"dose.txt", "pct.txt", "r.csv"})
    EXPECT_EQ(files.at(name), fixed_files.at(name)) << name;
  EXPECT_EQ(from_seed_line(files.at("report.txt")),
            from_seed_line(fixed_files.at("report.txt")));
}

TEST(Decision, UntilPreciseStopsAtTheCap) {
  const auto items = items_with({{5, "600"}, {6, "50"}});
  peakrisk::run_request q = request_of(items);
  q.until_precise = 0.001;
  // A precision this fine is out of reach with 650 realizations, so the cap ends the run. That is
  // no failure: the status stays 0 and the diagnostics tell it.
  q.max_realizations = 650;
  q.json = "r.json";
  const peakrisk::run_result r = peakrisk::run(q);
  ASSERT_EQ(r.status, 0) << r.diagnostics;
  const json doc = json::parse(files_of(r).at("r.json"));
  EXPECT_TRUE(doc["until_precise"]["capped"].get<bool>());
  EXPECT_EQ(doc["until_precise"]["chosen"], 650);
  EXPECT_THAT(
      r.diagnostics,
      ::testing::HasSubstr("the precision 0.001 is not reached with 650 realizations, "
                           "the most --max-realizations allows"));
  auto fixed_items = items;
  fixed_items[4] = "650";
  EXPECT_EQ(files_of(r).at("pct.txt"),
            files_of(peakrisk::run(request_of(fixed_items))).at("pct.txt"));
}

TEST(Decision, SetUpsThatDeserveANote) {
  const struct {
    const char* kind;
    std::vector<std::pair<int, std::string>> edits;
  } cases[] = {
      {"interval_above_record", {{12, "42"}, {13, "1000"}}},
      {"interval_below_record", {{12, "0.1"}, {13, "1.1"}}},
      {"negative_slopes", {{10, "1.0"}}},
      {"interval_rejects_most", {{12, "10"}, {13, "12"}}},
      {"inner_too_few", {}},
  };
  for (const auto& c : cases) {
    auto edits = c.edits;
    // The fixture's own n_inner is what brings out inner_too_few, so that case keeps it and the
    // others take 200.
    if (std::string(c.kind) != "inner_too_few") edits.push_back({6, "200"});
    peakrisk::run_request q = request_of(items_with(edits));
    q.json = "r.json";
    const peakrisk::run_result r = peakrisk::run(q);
    ASSERT_EQ(r.status, 0) << c.kind << r.diagnostics;
    const json doc = json::parse(files_of(r).at("r.json"));
    std::vector<std::string> kinds;
    std::string lines;
    for (const auto& n : doc["notes"]) {
      kinds.push_back(n["kind"]);
      lines += n["text"].get<std::string>() + "\n";
    }
    EXPECT_THAT(kinds, ::testing::Contains(c.kind)) << doc["notes"].dump();
    // The diagnostics are the texts of the notes, a line each in the JSON's order, and nothing
    // else.
    EXPECT_EQ(r.diagnostics, lines) << c.kind;
  }
  // The bundled example deserves none.
  peakrisk::run_request example;
  example.input_text =
      read_file(std::string(PEAKRISK_TEST_DATA) + "/../../examples/riverside.in");
  example.seed_time = 1;
  example.json = "r.json";
  const peakrisk::run_result r = peakrisk::run(example);
  EXPECT_EQ(r.diagnostics, "");
  EXPECT_TRUE(json::parse(files_of(r).at("r.json"))["notes"].empty());
}

}  // namespace

namespace {

// A site file that leaves the count to the precision. The tests below expect messages with line
// and column, such as 20:18 for the second target, so adding or moving a line here changes them.
const char* const site_with_targets = R"(title = "Targets"
units = "ppb"
[record]
peaks = [41.5, 38.2, 36.0, 33.1, 30.7, 29.9, 28.4, 27.0, 25.6, 24.8, 23.3, 22.1,
         21.7, 20.2, 19.5, 18.8, 17.4, 16.9, 15.3, 14.6, 13.2, 12.8, 11.1, 10.5]
[dose_response]
intercept = -5.0
intercept_se = 0.8
slope = 2.0
slope_se = 0.3
correlation = -0.5
[allowed]
minimum = 0.1
maximum = 1000.0
[run]
realizations = "until precise"
simulations = 150
precision = 0.3
max_realizations = 3000
targets = [1e-3, 1e-2]
seed = 5
)";

// Replaces the first occurrence. When from is absent, the check records a failure and replace then
// throws for the position npos, so a case cannot pass on an unchanged file.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(Decision, ASiteFileNamesItsTargetsAndItsPrecision) {
  peakrisk::run_request q;
  q.input_text = site_with_targets;
  q.input_name = "t.toml";
  const peakrisk::run_result r = peakrisk::run(q);
  ASSERT_EQ(r.status, 0) << r.diagnostics;
  // The request names no JSON file; for the input t.toml the output is t.json.
  const json doc = json::parse(files_of(r).at("t.json"));
  ASSERT_EQ(doc["targets"].size(), 2u);
  EXPECT_EQ(doc["targets"][1]["target"].get<double>(), 1e-2);
  // The file gives no count of its own, and the run starts at 1000.
  EXPECT_EQ(doc["until_precise"]["started"], 1000);
  EXPECT_TRUE(all_precise(doc, 0.3) || doc["until_precise"]["capped"].get<bool>());
  // The file says them: the command that repeats the run need not.
  EXPECT_EQ(doc["record"]["repeat"], "peakrisk --seed 5 t.toml");
  // An option's targets take the file's place.
  q.targets = {0.05};
  // One target, not three: the option's list replaces the file's two.
  EXPECT_EQ(json::parse(files_of(peakrisk::run(q)).at("t.json"))["targets"].size(), 1u);
}

TEST(Decision, ASiteFilesTargetsAndPrecisionAreChecked) {
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"targets = [1e-3, 1e-2]", "targets = [1e-3, 2.0]",
       "t.toml:20:18: [run] targets: target 2 must be a risk between 0 and 1, not 2.0"},
      {"targets = [1e-3, 1e-2]", "targets = 0.01",
       "t.toml:20:11: [run] targets must be an array of risks, not a floating-point "
       "number"},
      {"realizations = \"until precise\"", "realizations = \"until done\"",
       "t.toml:16:16: [run] realizations must be a whole number or \"until precise\", "
       "not "
       "\"until done\""},
      {"realizations = \"until precise\"", "realizations = 1000",
       "t.toml:18:13: [run] precision goes with realizations = \"until precise\""},
      {"precision = 0.3", "precision = 0",
       "t.toml:18:13: [run] precision must be a share of a cell's value, above 0 and at "
       "most 1 (0.1 for 10 %), not 0.0"},
  };
  for (const auto& c : cases) {
    peakrisk::run_request q;
    q.input_text = replaced(site_with_targets, c.from, c.to);
    q.input_name = "t.toml";
    const peakrisk::run_result r = peakrisk::run(q);
    EXPECT_EQ(r.status, 1) << c.message;
    // The added newline requires the message to end there, with nothing after it on the line.
    EXPECT_THAT(r.diagnostics, ::testing::HasSubstr(std::string(c.message) + "\n"))
        << r.diagnostics;
  }
}

}  // namespace
