// The further outputs through the real executable: --html, --json and
// --realizations change nothing of the three files and the console, agree
// with them where they overlap, are the same on every path, repeat from their
// own record, and fail early and by name when they cannot be written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "peakrisk/run/statistics.hpp"
#include "peakrisk/writers/format.hpp"
#include "support/fixture.hpp"
#include "support/process.hpp"
#include "support/times_aside.hpp"

namespace {

using namespace peakrisk_test;
using json = nlohmann::ordered_json;
using ::testing::HasSubstr;

const std::vector<std::string> all_three = {"--html", "r.html",         "--json",
                                            "r.json", "--realizations", "r.csv"};

struct outputs {
  run_result result;
  std::string dose_risk, percentile, report, html, json_text, csv;
};

outputs run_with(const std::vector<std::string>& items,
                 const std::vector<std::string>& options,
                 const std::string& seed = "2024") {
  scratch_dir dir;
  dir.write("in.txt", input_text(items));
  std::vector<std::string> args;
  if (!seed.empty()) args = {"--seed", seed};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("in.txt");
  args.push_back("1");
  outputs o;
  o.result = run_peakrisk(dir, args);
  o.dose_risk = dir.read("dose.txt");
  o.percentile = dir.read("pct.txt");
  o.report = dir.read("report.txt");
  o.html = dir.read("r.html");
  o.json_text = dir.read("r.json");
  o.csv = dir.read("r.csv");
  return o;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Where two long texts part, for a failure message that stays short.
std::string first_difference(const std::string& a, const std::string& b) {
  const auto la = lines_of(a), lb = lines_of(b);
  for (std::size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
    const std::string x = i < la.size() ? la[i] : "(end)",
                      y = i < lb.size() ? lb[i] : "(end)";
    if (x != y) return "line " + std::to_string(i + 1) + ":\n  " + x + "\n  " + y;
  }
  return "no difference";
}

#define EXPECT_SAME_TEXT(a, b) EXPECT_TRUE((a) == (b)) << first_difference(a, b)

std::vector<std::string> fields_of(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, separator);) fields.push_back(f);
  return fields;
}

TEST(FurtherOutputs, LeaveTheThreeFilesAndTheConsoleAsTheyWere) {
  for (const auto& [items, path] :
       {std::pair{fixture_items(600, 101), std::vector<std::string>{}},
        std::pair{fixture_items(1000, 40), std::vector<std::string>{"--threads", "3"}}}) {
    const outputs plain = run_with(items, path);
    std::vector<std::string> options = path;
    options.insert(options.end(), all_three.begin(), all_three.end());
    const outputs further = run_with(items, options);
    ASSERT_EQ(plain.result.status, 0) << plain.result.err;
    EXPECT_EQ(further.result.status, 0) << further.result.err;
    EXPECT_EQ(further.result.err, plain.result.err);
    EXPECT_SAME_TEXT(further.result.out, plain.result.out);
    EXPECT_SAME_TEXT(further.dose_risk, plain.dose_risk);
    EXPECT_SAME_TEXT(further.percentile, plain.percentile);
    EXPECT_SAME_TEXT(from_seed_line(further.report), from_seed_line(plain.report));
    EXPECT_FALSE(further.html.empty());
    EXPECT_FALSE(further.json_text.empty());
    EXPECT_FALSE(further.csv.empty());
  }
}

TEST(FurtherOutputs, JsonHoldsEverySectionAndTheThreeFilesNumbers) {
  const outputs o = run_with(fixture_items(600, 101), all_three);
  ASSERT_EQ(o.result.status, 0) << o.result.err;
  const json doc = json::parse(o.json_text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : doc.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "program",    "version",     "record",     "quantile_rule",
                      "decision",   "summary",     "table",      "percentile_file",
                      "cdf_family", "dose_risk",   "importance", "convergence",
                      "ratios",     "notes",       "targets",    "fit",
                      "family",     "record_fits", "trend",      "assumptions",
                      "precision",  "session"}));

  // The percentile file, line by line, from the JSON's numbers.
  const auto& lines = doc["percentile_file"]["lines"];
  ASSERT_EQ(lines.size(), 999u);
  std::string file;
  for (const auto& line : lines) {
    const double q = line["q"];
    char head[64];
    std::snprintf(head, sizeof head, "%10.5lf %10.5lf", q, 1.0 - q);
    file += head;
    for (double v : line["values"]) file += "  " + peakrisk::format_exponent(v, 10, 4);
    file += '\n';
  }
  EXPECT_SAME_TEXT(file, o.percentile);

  // The report's table and its Mean row, cell by cell.
  const auto report = lines_of(o.report);
  const auto& cells = doc["table"]["cells"];
  ASSERT_EQ(cells.size(), 39u);
  for (std::size_t i = 0; i < 39; ++i) {
    std::string row;
    char label[16];
    std::snprintf(label, sizeof label, "%7.3lf ", (i + 1) / 40.0);
    row += label;
    for (const auto& cell : cells[i]) {
      row += "   " + peakrisk::format_exponent(cell["value"], 8, 2);
      EXPECT_LE(cell["lower"].get<double>(), cell["value"].get<double>());
      EXPECT_GE(cell["upper"].get<double>(), cell["value"].get<double>());
    }
    EXPECT_EQ(row, report.at(33 + i));
  }
  std::string mean_row = "  Mean  ";
  for (double m : doc["table"]["column_mean"])
    mean_row += "   " + peakrisk::format_exponent(m, 8, 2);
  EXPECT_EQ(mean_row, report.at(73));

  // The summary states the table's cells, the ratios are theirs too.
  const auto& p95 = doc["summary"][4];
  EXPECT_EQ(p95["statistic"], "95th percentile");
  EXPECT_EQ(p95["median"], cells[19][4]["value"]);
  EXPECT_EQ(p95["lower"], cells[0][4]["value"]);
  EXPECT_EQ(p95["upper"], cells[38][4]["value"]);
  EXPECT_THAT(p95["text"].get<std::string>(),
              ::testing::StartsWith("95th-percentile yearly risk: median "));
  const auto& ratios = doc["ratios"];
  EXPECT_EQ(ratios["A"], cells[19][2]["value"]);
  EXPECT_EQ(ratios["D"], cells[38][4]["value"]);
  EXPECT_EQ(ratios["variability"]["value"].get<double>(),
            ratios["B"].get<double>() / ratios["A"].get<double>());

  // Every chart's data has its full length.
  EXPECT_EQ(doc["cdf_family"]["levels"].size(), 99u);
  EXPECT_EQ(doc["cdf_family"]["median"].size(), 99u);
  EXPECT_EQ(doc["cdf_family"]["realizations"].size(), 50u);
  EXPECT_EQ(doc["dose_risk"]["doses"].size(), doc["dose_risk"]["nominal"].size());
  EXPECT_EQ(doc["dose_risk"]["record"].size(), 36u);
  EXPECT_EQ(doc["importance"]["statistics"].size(), 6u);
  EXPECT_EQ(doc["importance"]["statistics"][4]["inputs"].size(), 5u);
  EXPECT_EQ(doc["convergence"]["counts"].front(), 10);
  EXPECT_EQ(doc["convergence"]["counts"].back(), 600);
  // The convergence ends at the table: all realizations are the table's.
  EXPECT_EQ(doc["convergence"]["p95"]["median"].back(), cells[19][4]["value"]);
  EXPECT_EQ(doc["convergence"]["mean_risk"]["upper"].back(), cells[38][5]["value"]);

  const auto& record = doc["record"];
  EXPECT_EQ(record["title"], "Benzene_Site_A");
  EXPECT_EQ(record["items"]["intercept"], -5.0);
  EXPECT_EQ(record["items"]["slope_se"], 0.3);
  EXPECT_EQ(record["items"]["peaks_sorted"][0], 1.2);
  EXPECT_EQ(record["seed"]["value"], 2024);
  EXPECT_EQ(record["seed"]["from"], "--seed");
  EXPECT_EQ(
      record["repeat"],
      "peakrisk --seed 2024 --html r.html --json r.json --realizations r.csv in.txt 1");
  EXPECT_EQ(doc["session"]["command_line"].back(), "1");
}

TEST(FurtherOutputs, SameOnEveryPath) {
  const auto items = fixture_items(700, 60);
  const outputs base = run_with(items, all_three);
  ASSERT_EQ(base.result.status, 0) << base.result.err;
  for (const std::vector<std::string>& path :
       {std::vector<std::string>{"--threads", "0"},
        std::vector<std::string>{"--full-sort"},
        std::vector<std::string>{"--full-sort", "--threads", "4"}}) {
    std::vector<std::string> options = path;
    options.insert(options.end(), all_three.begin(), all_three.end());
    const outputs other = run_with(items, options);
    ASSERT_EQ(other.result.status, 0) << other.result.err;
    EXPECT_EQ(without_session(other.json_text), without_session(base.json_text))
        << path[0];
    EXPECT_EQ(html_without_session(other.html), html_without_session(base.html))
        << path[0];
    EXPECT_EQ(other.csv, base.csv) << path[0];
  }
  EXPECT_FALSE(html_without_session(base.html).empty());
  // With the C library's exp and log of a processor without fused
  // multiply-add, which differ from this one's in the last bit now and then:
  // the program does not use them for anything it writes.
  setenv("GLIBC_TUNABLES",
         "glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA,-AVX512F", 1);
  const outputs older = run_with(items, all_three);
  unsetenv("GLIBC_TUNABLES");
  ASSERT_EQ(older.result.status, 0) << older.result.err;
  EXPECT_EQ(without_session(older.json_text), without_session(base.json_text));
  EXPECT_EQ(html_without_session(older.html), html_without_session(base.html));
  EXPECT_EQ(older.csv, base.csv);
  // Alone, the realizations file keeps no grid of percentiles: the same rows.
  for (const std::vector<std::string>& path :
       {std::vector<std::string>{"--realizations", "r.csv"},
        std::vector<std::string>{"--threads", "3", "--realizations", "r.csv"}}) {
    const outputs alone = run_with(items, path);
    ASSERT_EQ(alone.result.status, 0) << alone.result.err;
    EXPECT_EQ(alone.csv, base.csv) << path[0];
  }
}

TEST(FurtherOutputs, RealizationsFileReadsBackExactly) {
  const outputs o = run_with(fixture_items(600, 101), {"--realizations", "r.csv"});
  ASSERT_EQ(o.result.status, 0) << o.result.err;
  const auto lines = lines_of(o.csv);
  ASSERT_EQ(lines.size(), 601u);
  EXPECT_EQ(
      lines[0],
      "index,slope,intercept,resample_mean,resample_tail_scale,resample_max,p05,p25,"
      "p50,p75,p95,mean_risk");
  std::vector<std::vector<double>> columns(12);
  for (std::size_t j = 1; j < lines.size(); ++j) {
    const auto fields = fields_of(lines[j], ',');
    ASSERT_EQ(fields.size(), 12u) << lines[j];
    EXPECT_EQ(fields[0], std::to_string(j));
    for (std::size_t c = 1; c < 12; ++c) {
      const double v = std::strtod(fields[c].c_str(), nullptr);
      EXPECT_EQ(peakrisk::shortest_text(v), fields[c]) << lines[j];
      columns[c].push_back(v);
    }
  }
  // Sorted, each statistic's column is the percentile file's column.
  const auto pct = lines_of(o.percentile);
  for (std::size_t k = 0; k < 6; ++k) {
    std::vector<double> sorted = columns[6 + k];
    std::sort(sorted.begin(), sorted.end());
    for (int g : {1, 25, 500, 975, 999}) {
      const auto at = static_cast<std::size_t>(peakrisk::percentile_line_column(600, g));
      EXPECT_EQ("  " + peakrisk::format_exponent(sorted[at - 1], 10, 4),
                pct[static_cast<std::size_t>(g - 1)].substr(21 + 13 * k, 13));
    }
  }
  // Each realization's inputs are what it drew: the resample's mean lies
  // below its maximum, which is one of the record's peaks.
  const std::vector<double> peaks = {
      1.2,  1.6,  2.1,  2.7,  3.2,  3.9,  4.6,  5.8,  6.3,  7.9,  8.4,  9.7,
      10.5, 11.1, 12.8, 13.2, 14.6, 15.3, 16.9, 17.4, 18.8, 19.5, 20.2, 21.7,
      22.1, 23.3, 24.8, 25.6, 27.0, 28.4, 29.9, 30.7, 33.1, 36.0, 38.2, 41.5};
  for (std::size_t j = 0; j < 600; ++j) {
    EXPECT_LT(columns[3][j], columns[5][j]);
    EXPECT_NE(std::find(peaks.begin(), peaks.end(), columns[5][j]), peaks.end());
    EXPECT_GT(columns[4][j], 0.0);
  }
}

TEST(FurtherOutputs, TheRecordRepeatsTheRun) {
  // Seeded from the clock: the record's repeat command, run again, gives the
  // same files.
  const auto items = fixture_items(600, 30);
  const outputs first = run_with(items, all_three, "");
  ASSERT_EQ(first.result.status, 0) << first.result.err;
  const json doc = json::parse(first.json_text);
  EXPECT_EQ(doc["record"]["seed"]["from"], "clock");
  std::istringstream words(doc["record"]["repeat"].get<std::string>());
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w);
  ASSERT_EQ(args.at(0), "peakrisk");
  ASSERT_EQ(args.at(1), "--seed");
  args.erase(args.begin());
  scratch_dir dir;
  dir.write("in.txt", input_text(items));
  const run_result again = run_peakrisk(dir, args);
  ASSERT_EQ(again.status, 0) << again.err;
  // Only where the seed came from is told otherwise.
  json repeated = json::parse(dir.read("r.json"));
  EXPECT_EQ(repeated["record"]["seed"]["from"], "--seed");
  repeated["record"]["seed"]["from"] = "clock";
  EXPECT_SAME_TEXT(without_session(repeated.dump()), without_session(first.json_text));
  EXPECT_SAME_TEXT(dir.read("r.csv"), first.csv);
  EXPECT_SAME_TEXT(dir.read("pct.txt"), first.percentile);
  EXPECT_EQ(from_seed_line(dir.read("report.txt")), from_seed_line(first.report));
}

// Records and lines at the ends of the doubles: every output is written, in
// a few seconds (the charts' ranges used to reach log10(0) and a tick loop
// without end), and no coordinate of a chart is NaN or infinite. Under the
// sanitizers (CI) this is also the check that nothing undefined happens.
TEST(FurtherOutputs, ChartsSurviveAnyFiniteData) {
  const struct {
    const char* what;
    std::string peak, lo, hi;
    std::vector<std::pair<int, std::string>> edits;
  } cases[] = {
      {"the smallest double as every peak", "4.9e-324", "0", "1", {}},
      {"an interval of zero only", "4.9e-324", "0", "0", {}},
      {"one peak value and a point interval", "42", "42", "42", {}},
      {"peaks of 1e150", "1e150", "0", "1e308", {}},
      {"lines beyond every risk", "42", "5", "400", {{7, "1e300"}, {9, "0"}, {10, "0"}}},
      {"standard errors of 1e150",
       "42",
       "1e-300",
       "1e300",
       {{8, "1e150"}, {10, "1e150"}, {11, "-1"}}},
  };
  for (const auto& c : cases) {
    auto items = fixture_items(501, 11);
    for (int i = 13; i < 49; ++i) items[static_cast<std::size_t>(i)] = c.peak;
    items[11] = c.lo;
    items[12] = c.hi;
    for (const auto& [item, text] : c.edits)
      items[static_cast<std::size_t>(item - 1)] = text;
    const outputs o = run_with(items, all_three);
    ASSERT_EQ(o.result.status, 0) << c.what << o.result.err;
    EXPECT_TRUE(o.html.ends_with("</html>\n")) << c.what;
    EXPECT_TRUE(json::accept(o.json_text)) << c.what;
    EXPECT_EQ(lines_of(o.csv).size(), 502u) << c.what;
    for (const std::string attribute :
         {"points=\"", " x=\"", " y=\"", " x1=\"", " width=\""})
      for (std::size_t at = o.html.find(attribute); at != std::string::npos;
           at = o.html.find(attribute, at + 1)) {
        const std::size_t from = at + attribute.size();
        const std::string value = o.html.substr(from, o.html.find('"', from) - from);
        EXPECT_EQ(value.find_first_of("ni"), std::string::npos)
            << c.what << ": " << value.substr(0, 80);
      }
  }
}

// Below the smallest double a concentration is 0: the body of the record's
// distribution runs from 0 to the first peak, and 36 u times 4.9e-324 rounds
// to 0 for u below 1/72. The dose-risk file writes such a dose as it is.
TEST(FurtherOutputs, DosesBelowTheSmallestDoubleAreZero) {
  auto items = fixture_items(501, 11);
  for (int i = 13; i < 49; ++i) items[static_cast<std::size_t>(i)] = "4.9e-324";
  items[11] = "0";
  items[12] = "1";
  const outputs o = run_with(items, {});
  ASSERT_EQ(o.result.status, 0) << o.result.err;
  const auto lines = lines_of(o.dose_risk);
  ASSERT_EQ(lines.size(), 1001u);
  std::size_t zeros = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string dose = lines[i].substr(0, 13);
    EXPECT_TRUE(dose == "0.000000e+000" || dose == "4.940656e-324") << lines[i];
    zeros += dose == "0.000000e+000";
    EXPECT_EQ(lines[i].substr(14, 13), "0.000000e+000") << lines[i];  // its risk
  }
  // About 1000/72 draws fall below half the smallest double.
  EXPECT_GT(zeros, 2u);
  EXPECT_LT(zeros, 40u);
}

// An input whose name starts with "-" is given after "--"; the recorded
// command puts "--" before it too, and a shell that runs the command as
// recorded repeats the run.
TEST(FurtherOutputs, TheRecordedCommandRepeatsTheRunOfAnInputNamedLikeAnOption) {
  for (const char* name : {"-x.in", "--x.in", "-"}) {
    scratch_dir dir;
    dir.write(name, input_text(fixture_items(600, 30)));
    ASSERT_EQ(run_peakrisk(dir, {"--json", "r.json", "--", name, "1"}).status, 0) << name;
    const std::string dose = dir.read("dose.txt"), pct = dir.read("pct.txt"),
                      report = dir.read("report.txt");
    const std::string command = json::parse(dir.read("r.json"))["record"]["repeat"];
    EXPECT_THAT(command, ::testing::EndsWith(std::string(" -- ") + name + " 1")) << name;
    ASSERT_EQ(run_shell(dir, "peakrisk() { \"$PEAKRISK\" \"$@\"; }; " + command), 0)
        << command << dir.read(".stderr");
    EXPECT_SAME_TEXT(dir.read("dose.txt"), dose);
    EXPECT_SAME_TEXT(dir.read("pct.txt"), pct);
    EXPECT_EQ(from_seed_line(dir.read("report.txt")), from_seed_line(report));
  }
}

TEST(FurtherOutputs, BadNamesAndUnwritableFilesFailBeforeTheSimulation) {
  const struct {
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {{"--html", "no/such/dir/r.html"},
       "Opps.  Could not open Output file\nno/such/dir/r.html (--html): No such file or "
       "directory"},
      {{"--json", "in.txt"}, "--json in.txt names the input file"},
      {{"--html", "./report.txt"},
       "--html ./report.txt names the same file as input item 4"},
      {{"--html", "a.out", "--realizations", "sub/../a.out"},
       "--realizations sub/../a.out names the same file as --html a.out"},
  };
  for (const auto& c : cases) {
    const outputs o = run_with(fixture_items(), c.options);
    EXPECT_EQ(o.result.status, 1) << c.message;
    EXPECT_EQ(o.result.err, unchanged_text(c.message));
    // Nothing of the run: not even the echo of the set-up.
    EXPECT_EQ(o.result.out, "\n Program in Batch Mode\n") << c.message;
    EXPECT_EQ(o.dose_risk + o.percentile + o.report, "") << c.message;
  }
  // A file that opens but cannot be written ends the run at the end, by name.
  for (const auto& [option, what] :
       {std::pair{"--html", "HTML report"}, std::pair{"--json", "JSON results"},
        std::pair{"--realizations", "realizations file"}}) {
    const outputs o = run_with(fixture_items(), {option, "/dev/full"});
    EXPECT_EQ(o.result.status, 1) << option;
    EXPECT_EQ(
        o.result.err,
        inner_note(11) +
            fatal_text(std::string("could not write the ") + what +
                       " /dev/full\nNo space left on device\nno output file was changed "
                       "(written directly, as not a regular file: /dev/full)"));
    EXPECT_THAT(o.result.out, ::testing::Not(HasSubstr("Successful Completion")));
  }
}

}  // namespace
