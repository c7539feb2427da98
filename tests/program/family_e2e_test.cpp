// Runs with a parametric family through the real executable and run(): the
// same bytes on every path and thread count, the default unchanged when it
// is named, and the report, the realizations file and the JSON results
// agreeing on what the family's rules did.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "peakrisk/engine.hpp"
#include "support/fixture.hpp"
#include "support/process.hpp"
#include "support/times_aside.hpp"

namespace {

using namespace peakrisk_test;
using json = nlohmann::ordered_json;
using ::testing::HasSubstr;

// The default family, empirical-tail, is left out here; TheDefaultNamedIsTheDefault runs it by
// name.
const char* const families[] = {"lognormal", "weibull", "gumbel", "gev"};

// What one run left behind: its status and console, and the contents of its six files. The report,
// the HTML and the JSON are held without their times and session, so two of these can be compared
// byte for byte.
struct outputs {
  run_result result;
  std::string dose_risk, percentile, report, html, json_text, csv;
};

// Each call runs in a scratch directory of its own with the seed fixed at 2024, so two calls
// differ only by `items` and `options`. The files are read whatever the status was, so a caller
// asserts the status before it trusts their contents.
outputs run_with(const std::vector<std::string>& items,
                 const std::vector<std::string>& options) {
  scratch_dir dir;
  dir.write("in.txt", input_text(items));
  std::vector<std::string> args = {"--seed", "2024",   "--html",         "r.html",
                                   "--json", "r.json", "--realizations", "r.csv"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("in.txt");
  args.push_back("1");
  outputs o;
  o.result = run_peakrisk(dir, args);
  o.dose_risk = dir.read("dose.txt");
  o.percentile = dir.read("pct.txt");
  // Times and session details change from run to run even with one seed; left in, they would make
  // equal runs compare unequal. The other three files are kept as written.
  o.report = without_time_lines(dir.read("report.txt"));
  o.html = html_without_session(dir.read("r.html"));
  o.json_text = without_session(dir.read("r.json"));
  o.csv = dir.read("r.csv");
  return o;
}

// Expectations rather than assertions, so that one failure still shows which of the other outputs
// differ. Standard error is not compared here.
void expect_same(const outputs& a, const outputs& b) {
  EXPECT_EQ(a.result.status, b.result.status);
  EXPECT_EQ(a.result.out, b.result.out);
  EXPECT_EQ(a.dose_risk, b.dose_risk);
  EXPECT_EQ(a.percentile, b.percentile);
  EXPECT_EQ(a.report, b.report);
  EXPECT_EQ(a.csv, b.csv);
  EXPECT_EQ(a.json_text, b.json_text);
  EXPECT_EQ(a.html, b.html);
}

TEST(FamilyRun, SameOnEveryPathAndThreadCount) {
  const auto items = fixture_items(600, 300);
  for (const char* f : families) {
    // The messages of expect_same do not tell the family, so the trace adds it.
    SCOPED_TRACE(f);
    const outputs base = run_with(items, {"--family", f});
    ASSERT_EQ(base.result.status, 0) << base.result.err;
    for (const std::vector<std::string>& path :
         {std::vector<std::string>{"--threads", "4"},
          std::vector<std::string>{"--full-sort", "--threads", "2"},
          std::vector<std::string>{"--threads", "0"}}) {
      std::vector<std::string> options = {"--family", f};
      options.insert(options.end(), path.begin(), path.end());
      expect_same(run_with(items, options), base);
    }
    // In-process, as the web page runs it: the same three files.
    peakrisk::run_request q;
    // The request repeats the base run's command: the same text, input name, seed and family. Only
    // the thread count, 3, is one that the runs above did not take.
    q.input_text = input_text(items);
    q.input_name = "in.txt";
    q.seed_time = 2024;
    q.family = f;
    q.threads = 3;
    // Qualified, because the plain name run_result in this file is the test support's type for a
    // finished process.
    const peakrisk::run_result r = peakrisk::run(q);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(r.console, base.result.out);
    // The files come in a fixed order: dose-risk, percentile, report. The report again has its
    // time lines taken out before it is compared.
    EXPECT_EQ(r.files[0].bytes, base.dose_risk);
    EXPECT_EQ(r.files[1].bytes, base.percentile);
    EXPECT_EQ(without_time_lines(r.files[2].bytes), base.report);
  }
}

TEST(FamilyRun, TheDefaultNamedIsTheDefault) {
  const auto items = fixture_items(600, 200);
  const outputs plain = run_with(items, {});
  const outputs named = run_with(items, {"--family", "empirical-tail"});
  ASSERT_EQ(plain.result.status, 0) << plain.result.err;
  EXPECT_EQ(named.result.out, plain.result.out);
  EXPECT_EQ(named.result.err, plain.result.err);
  EXPECT_EQ(named.dose_risk, plain.dose_risk);
  EXPECT_EQ(named.percentile, plain.percentile);
  EXPECT_EQ(named.report, plain.report);
  EXPECT_EQ(named.csv, plain.csv);
  // A run with the default family says nothing of families in its report, even when the option
  // names it; the gev report further down has such lines.
  EXPECT_THAT(plain.report, Not(HasSubstr("Family")));
  // The table of fits is every run's, whatever its family: the same numbers.
  const json a = json::parse(plain.json_text), b = json::parse(named.json_text);
  EXPECT_EQ(a["record_fits"], b["record_fits"]);
  const json g = json::parse(run_with(items, {"--family", "gev"}).json_text);
  EXPECT_EQ(g["record_fits"], a["record_fits"]);
  EXPECT_EQ(a["family"]["name"], "empirical-tail");
  // Null, not counts of zero: the default has no resample counts to state, while a gev run has an
  // object here.
  EXPECT_TRUE(a["family"]["resamples"].is_null());
}

// Splits at newlines and keeps blank lines between others. A final newline adds no empty line:
// "a\nb\n" and "a\nb" both give two lines, and an empty text gives none, which the notes test
// relies on for a silent run.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    // A last line without a newline ends the loop here. Without the break, npos + 1 would wrap to
    // 0 and the text would be read from its start again, without end.
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

TEST(FamilyRun, TheOutputsAgreeOnWhatTheRulesDid) {
  // A record of few distinct values: the gev rules fire on many resamples.
  auto items = fixture_items(800, 100);
  const char* const peaks[] = {"5", "5", "5", "5", "5", "5",
                               "9", "9", "9", "9", "9", "14"};
  // Items 13 to 48 are the record's 36 peaks, so the twelve values go in three times: 18 fives, 15
  // nines and 3 fourteens.
  for (int i = 13; i < 49; ++i) items[i] = peaks[(i - 13) % 12];
  const outputs o = run_with(items, {"--family", "gev"});
  ASSERT_EQ(o.result.status, 0) << o.result.err;
  EXPECT_THAT(o.report, HasSubstr("\n Family of the Peaks:         gev\n"));
  EXPECT_THAT(o.report, HasSubstr("\n Fitted to the record:        location "));
  const json j = json::parse(o.json_text);
  const json& counts = j["family"]["resamples"];
  EXPECT_EQ(counts["realizations"], 800);
  // Each count, as the report and the realizations file state it.
  const auto lines = lines_of(o.csv);
  // The header and one line for each of the 800 realizations.
  ASSERT_EQ(lines.size(), 801u);
  EXPECT_THAT(lines[0],
              HasSubstr(",mean_risk,fit_location,fit_scale,fit_shape,fit_rule"));
  int held = 0, unfittable = 0, empty = 0;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    // The rule is the last field of a line. The comma in front makes the whole field match, and
    // the full wording is needed because two of the rules end alike, in "the record's fit". A line
    // adds to one count at most.
    held += lines[k].ends_with(",shape held at its bound");
    unfittable += lines[k].ends_with(",not fittable: the record's fit");
    empty += lines[k].ends_with(",no probability in the interval: the record's fit");
  }
  EXPECT_EQ(counts["shape_at_bound"], held);
  EXPECT_EQ(counts["unfittable"], unfittable);
  EXPECT_EQ(counts["interval_empty"], empty);
  // Without this, the counts could agree merely by all being 0 and the test would show nothing.
  EXPECT_GT(held + unfittable, 0);
  // The numbers looked for are those counted from the realizations file, which ties the report and
  // the page to its rows as well as to the JSON.
  EXPECT_THAT(o.report, HasSubstr("shape held at -1/2 or 1/2:             " +
                                  std::to_string(held) + " of 800"));
  EXPECT_THAT(o.report, HasSubstr("not fittable (the record's fit drawn): " +
                                  std::to_string(unfittable) + " of 800"));
  EXPECT_THAT(o.html,
              HasSubstr("the shape was held at its bound \u2212\u00bd or \u00bd in " +
                        std::to_string(held) + " of the 800 resamples; " +
                        std::to_string(unfittable) +
                        " of the 800 resamples could not be fitted"));
  // The nominal pass draws from the record's fit inside the interval: no
  // number in any output is NaN.
  for (const std::string* text : {&o.dose_risk, &o.percentile, &o.report, &o.csv})
    EXPECT_THAT(*text, Not(HasSubstr("nan")));
  // Items 11 and 12, counted from 0, are the lower and upper end of the interval that the doses
  // must stay in.
  const double lo = std::strtod(items[11].c_str(), nullptr);
  const double hi = std::strtod(items[12].c_str(), nullptr);
  const auto dr = lines_of(o.dose_risk);
  ASSERT_EQ(dr.size(), 1001u);
  for (std::size_t k = 1; k < dr.size(); ++k) {
    // The dose is the first number of the line; strtod stops at the space after it.
    const double dose = std::strtod(dr[k].c_str(), nullptr);
    // The file gives a dose to six decimals of its mantissa, so rounding can move it past an end
    // by up to 5e-7 of its value. The slack of 1e-6 covers that and little more.
    EXPECT_GE(dose, lo * (1 - 1e-6)) << dr[k];
    EXPECT_LE(dose, hi * (1 + 1e-6)) << dr[k];
  }
}

// The notes on the record: the trend and the tail before the run, the fits'
// after it, only where the HTML or JSON is written (which alone compute
// them); standard error's lines the JSON's notes, in order.
TEST(FamilyRun, TheRecordsNotesOnStandardErrorAndInTheJson) {
  // The sites are read from the source tree, so a change to these example files can change the
  // notes expected below.
  const std::string sites = std::string(PEAKRISK_SOURCE_DIR) + "/examples/families/";
  const struct {
    const char* site;
    std::vector<std::string> options;
    bool further;
    std::vector<std::string> kinds;
  } cases[] = {
      {"falling", {}, true, {"trend", "family_ad"}},
      {"falling", {"--family", "gev"}, true, {"trend"}},
      {"falling", {}, false, {"trend"}},
      {"short", {}, true, {"short_record", "tail_share"}},
      {"short",
       {"--family", "weibull"},
       true,
       {"short_record", "family_aic", "family_ad"}},
      {"long", {"--family", "weibull"}, true, {"family_aic", "family_ad"}},
      {"long", {}, true, {}},
  };
  // How the line of each kind begins. Some beginnings hold for particular cases only: the
  // family_aic one names weibull, and those of tail_share and short_record count the 8 peaks of
  // the short site.
  const std::map<std::string, std::string> starts = {
      {"trend", "the record has a trend of "},
      {"tail_share", "the exponential tail replaces the 3 largest of the 8 peaks"},
      {"family_aic", "the run's family weibull has an AIC of "},
      {"family_ad", "the Anderson-Darling test rejects the run's family "},
      {"short_record", "s.toml:6:9: [record] peaks holds 8 peaks"}};
  for (const auto& c : cases) {
    // A case has either no options or an option and its value, so options[1] is the family's name.
    SCOPED_TRACE(std::string(c.site) + (c.options.empty() ? "" : " " + c.options[1]) +
                 (c.further ? "" : " without the further outputs"));
    scratch_dir dir;
    std::string text = read_file(sites + c.site + ".toml");
    // TOML lets a table be defined only once, so a site used this way must not have an [outputs]
    // table of its own.
    if (!c.further) text += "\n[outputs]\nhtml = \"\"\njson = \"\"\n";
    dir.write("s.toml", text);
    std::vector<std::string> args = c.options;
    args.push_back("s.toml");
    const run_result r = run_peakrisk(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = lines_of(r.err);
    // Fatal, since the loop below indexes the expected kinds by line. For the case with no kinds
    // it demands that standard error be empty.
    ASSERT_EQ(lines.size(), c.kinds.size()) << r.err;
    for (std::size_t k = 0; k < lines.size(); ++k)
      EXPECT_TRUE(lines[k].starts_with(starts.at(c.kinds[k]))) << lines[k];
    if (!c.further) continue;
    const json j = json::parse(dir.read("s.json"));
    ASSERT_EQ(j["notes"].size(), lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(j["notes"][k]["kind"], c.kinds[k]);
      // The whole line, including the file position that a short_record note begins with.
      EXPECT_EQ(j["notes"][k]["text"], lines[k]);
    }
  }
}

}  // namespace
