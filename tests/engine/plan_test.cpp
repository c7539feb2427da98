// The rules of a run's values, each once, through both entrances: run()
// in-process and the program on its command line give the same status and
// the same message, and nothing is simulated or written.
#include "peakrisk/engine/plan.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "peakrisk/engine.hpp"
#include "support/fixture.hpp"
#include "support/process.hpp"

namespace {

using namespace peakrisk_test;

// The line of a fatal message between its banner and its end.
std::string message_of(const std::string& diagnostics) {
  // The banner string takes in its own line break, so the text right after a match is the start of
  // the message line.
  const std::string banner = "Vorandel run-time error...\n";
  const std::size_t at = diagnostics.find(banner);
  // Diagnostics without the banner come back whole and in parentheses, so the comparison with the
  // expected message fails and prints what was really said.
  if (at == std::string::npos) return "(no message in: " + diagnostics + ")";
  const std::size_t from = at + banner.size();
  // Only the first line after the banner is kept. If no line break follows, find gives npos and
  // the resulting large count is cut by substr to the rest of the text.
  return diagnostics.substr(from, diagnostics.find('\n', from) - from);
}

// A site file of 20 peaks with the given lines in [record] (after its
// peaks) and [run], and more at its end.
std::string site_with(const std::string& run_lines, const std::string& more = "",
                      const std::string& record_lines = "") {
  std::string t =
      "title = \"Rules\"\n"
      "[record]\n"
      "peaks = [12.0, 15.5, 9.8, 20.1, 11.4, 13.3, 17.9, 8.6, 10.2, 14.7,\n"
      "         16.0, 12.8, 9.1, 18.4, 11.9, 13.6, 15.1, 10.7, 22.3, 12.2]\n" +
      record_lines +
      "[dose_response]\n"
      "intercept = -5.8\nintercept_se = 0.6\nslope = 2.1\nslope_se = 0.35\n"
      "correlation = -0.85\n"
      "[allowed]\nminimum = 1.0\nmaximum = 400.0\n"
      "[run]\n" +
      run_lines + "\n" + more;
  return t;
}

// The text with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The searched text must occur: a failed find gives npos, and replace then throws
  // std::out_of_range.
  return text.replace(text.find(from), from.size(), to);
}

// One broken rule and the single message expected for it. The bad value sits either in the input
// (card_edits or site) or in the request, and in the second case options must spell the same value
// for the command line, or the two halves of the test would check different things.
struct rule_case {
  const char* rule;
  // Item numbers count from 1, as the messages do.
  std::vector<std::pair<int, std::string>> card_edits;  // items of the fixture
  // When this holds text it replaces the numbered input altogether, and card_edits then has no
  // effect.
  std::string site;                                     // else a site file
  // Called for each case without a check, so it must hold a callable; cases that change nothing
  // pass none.
  std::function<void(peakrisk::run_request&)> request;  // the request's fields
  std::vector<std::string> options;                     // the same as options
  std::string message;
};

TEST(Plan, EveryRuleGivesOneMessageThroughRunAndTheCommandLine) {
  // Does nothing, but is needed as a value: calling an empty std::function throws
  // std::bad_function_call.
  const auto none = [](peakrisk::run_request&) {};
  const std::string counts = "realizations = 501\nsimulations = 11\n";
  const rule_case cases[] = {
      {"realizations",
       {{5, "500"}},
       "",
       none,
       {},
       "input item 5 (n_outer) must be a whole number from 501 to 2147483647, not 500"},
      {"simulations",
       {},
       site_with("realizations = 501\nsimulations = 3"),
       none,
       {},
       "r.toml:16:15: [run] simulations must be a whole number from 11 to 2147483647, "
       "not 3"},
      {"standard error",
       {{10, "-0.1"}},
       "",
       none,
       {},
       "input item 10 (standard error of the slope) must be 0 or more, not -0.1"},
      {"correlation",
       {{11, "1.5"}},
       "",
       none,
       {},
       "input item 11 (rho) must lie between -1 and 1, not 1.5"},
      {"peak",
       {{20, "-1"}},
       "",
       none,
       {},
       "input item 20 (peak 7) must be positive, not -1"},
      {"interval",
       {{12, "50"}, {13, "40"}},
       "",
       none,
       {},
       "input item 12 (minimum allowed concentration) must not exceed input item 13 "
       "(maximum allowed concentration)"},
      {"seed",
       {},
       "",
       [](peakrisk::run_request& r) { r.seed_time = std::int64_t{1} << 62; },
       {"--seed", "4611686018427387904"},
       "--seed must be a whole number from -2^60 to 2^60 (-1152921504606846976 to "
       "1152921504606846976), not 4611686018427387904"},
      {"a site file's seed",
       {},
       site_with(counts + "seed = 9223372036854775807"),
       none,
       {},
       "r.toml:17:8: [run] seed must be a whole number from -2^60 to 2^60 "
       "(-1152921504606846976 to 1152921504606846976), not 9223372036854775807"},
      {"threads",
       {},
       "",
       [](peakrisk::run_request& r) { r.threads = -7; },
       {"--threads", "-7"},
       "--threads must be a whole number from 0 to 1024, not -7"},
      {"target",
       {},
       "",
       [](peakrisk::run_request& r) {
         // Both targets are out of range, and the expected message names just the first, 2.
         r.targets = {2.0, -1.0};
       },
       {"--target", "2", "--target", "-1"},
       "--target must be a risk between 0 and 1, not 2"},
      {"targets",
       {},
       "",
       [](peakrisk::run_request& r) { r.targets.assign(17, 0.5); },
       [] {
         // Builds 34 arguments, 17 pairs of option and value. Each 0.5 is a valid risk, so only
         // the number of targets, one above the limit of 16, can be refused.
         std::vector<std::string> o;
         for (int i = 0; i < 17; ++i) o.insert(o.end(), {"--target", "0.5"});
         return o;
       }(),
       "at most 16 targets can be given: --target gives 17"},
      {"precision",
       {},
       "",
       [](peakrisk::run_request& r) { r.until_precise = -3; },
       {"--until-precise", "-3"},
       "--until-precise must be a share of a cell's value, above 0 and at most 1 (0.1 "
       "for "
       "10 %), not -3"},
      {"cap",
       {},
       "",
       [](peakrisk::run_request& r) {
         // The precision has to be valid and present here: a cap without it is refused with a
         // different message, as the next case shows.
         r.until_precise = 0.1;
         r.max_realizations = 400;
       },
       {"--until-precise", "0.1", "--max-realizations", "400"},
       "--max-realizations must be a whole number from 501 to 2147483647, not 400"},
      {"cap without a precision",
       {},
       "",
       [](peakrisk::run_request& r) { r.max_realizations = 600; },
       {"--max-realizations", "600"},
       "--max-realizations goes with --until-precise"},
      {"cap below the first count",
       {},
       site_with("realizations = \"until precise\"\n"
                 "simulations = 11\nmax_realizations = 700"),
       none,
       {},
       "r.toml:17:20: [run] max_realizations must not be below the 1000 realizations the "
       "run begins with ([run] realizations = \"until precise\"), not 700"},
      {"decision statistic",
       {},
       "",
       [](peakrisk::run_request& r) { r.decision_statistic = "p99"; },
       {"--decision-statistic", "p99"},
       "--decision-statistic must be one of p5, p25, p50, p75, p95, mean, not \"p99\""},
      {"a site file's decision statistic",
       {},
       site_with(counts, "[decision]\nstatistic = \"median\""),
       none,
       {},
       "r.toml:19:13: [decision] statistic must be one of p5, p25, p50, p75, p95, mean, "
       "not \"median\""},
      {"scale",
       {},
       "",
       [](peakrisk::run_request& r) { r.scale = 0.0; },
       {"--scale", "0"},
       "--scale must be a positive factor (0.8 for peaks 20 % lower), not 0"},
      {"a site file's scale",
       {},
       site_with(counts, "[scenario]\nscale = -0.8"),
       none,
       {},
       "r.toml:19:9: [scenario] scale must be a positive factor (0.8 for peaks 20 % "
       "lower), not -0.8"},
      {"tail",
       {},
       site_with(counts, "", "tail_peaks = 19\n"),
       none,
       {},
       "r.toml:5:14: [record] tail_peaks must lie between 1 and 18 (the record's 20 "
       "peaks "
       "less 2), not 19"},
      {"family",
       {},
       "",
       [](peakrisk::run_request& r) { r.family = "Gumbel"; },
       {"--family", "Gumbel"},
       "--family must name a family, one of empirical-tail, lognormal, weibull, gumbel, "
       "gev, not \"Gumbel\""},
      {"a site file's family",
       {},
       site_with(counts, "", "family = \"gev \"\n"),
       none,
       {},
       "r.toml:5:10: [record] family must name a family, one of empirical-tail, "
       "lognormal, weibull, gumbel, gev, not \"gev \""},
      {"a record the family cannot fit",
       {{14, "5"}, {15, "5"}, {16, "5"}, {17, "5"}, {18, "5"}, {19, "5"},
        {20, "5"}, {21, "5"}, {22, "5"}, {23, "5"}, {24, "5"}, {25, "5"},
        {26, "5"}, {27, "5"}, {28, "5"}, {29, "5"}, {30, "5"}, {31, "5"},
        {32, "5"}, {33, "5"}, {34, "5"}, {35, "5"}, {36, "5"}, {37, "5"},
        {38, "5"}, {39, "5"}, {40, "5"}, {41, "5"}, {42, "5"}, {43, "5"},
        {44, "5"}, {45, "5"}, {46, "5"}, {47, "5"}, {48, "5"}, {49, "5"}},
       "",
       [](peakrisk::run_request& r) { r.family = "weibull"; },
       {"--family", "weibull"},
       "the peak record cannot be fitted by the family weibull: it needs 2 distinct "
       "peaks"},
      {"an interval the family's fit cannot reach",
       {},
       replaced(site_with(counts, "", "family = \"lognormal\"\n"),
                "minimum = 1.0\nmaximum = 400.0", "minimum = 1e300\nmaximum = 1e301"),
       none,
       {},
       "r.toml:13:11: the allowed concentrations 1e+300 to 1e+301 cannot be reached: the "
       "record's fit by the family lognormal gives them no probability"},
      {"an output outside the site's folder",
       {},
       site_with(counts, "[outputs]\njson = \"../x.json\""),
       none,
       {},
       "r.toml:19:8: [outputs] json \"../x.json\" leads outside the outputs' folder; "
       "--outputs-anywhere allows it"},
  };
  for (const rule_case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Taken afresh for each case, so the edits of one case do not reach the next.
    auto items = fixture_items();
    // Shifts from the messages' count from 1 to the vector's from 0: the edit {5, "500"} changes
    // items[4].
    for (const auto& [item, text] : c.card_edits) items[item - 1] = text;
    const bool site = !c.site.empty();
    const std::string text = site ? c.site : input_text(items);
    // Site messages begin with this name, so the request and the file on disk must share it for
    // one expected text to fit both.
    const std::string name = site ? "r.toml" : "in.txt";

    peakrisk::run_request q;
    q.input_text = text;
    q.input_name = name;
    c.request(q);
    int drawn = 0;
    // Counts progress reports; a count still at 0 after the run shows that the refusal came before
    // the first of them.
    q.progress = [&](std::int32_t, std::int32_t) { ++drawn; };
    const peakrisk::run_result r = peakrisk::run(q);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(message_of(r.diagnostics), c.message);
    EXPECT_EQ(drawn, 0);
    EXPECT_TRUE(r.files.empty());

    // A new directory for each case, so the listing below cannot show files left by an earlier
    // one.
    scratch_dir dir;
    dir.write(name, text);
    std::vector<std::string> args = c.options;
    args.push_back(name);
    // Only the numbered input is followed by a further argument; with a site file the name comes
    // last.
    if (!site) args.push_back("1");
    // This run_result is the test support's type for a finished process, with the message text in
    // err, unlike peakrisk::run_result above, which carries diagnostics and files.
    const run_result p = run_peakrisk(dir, args);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(message_of(p.err), c.message);
    std::vector<std::string> written;
    // Entries whose names begin with a dot are left out of the comparison.
    for (const std::string& e : dir_entries(dir.path()))
      if (!e.starts_with(".")) written.push_back(e);
    // The input file must be the one remaining entry, so an output file written before the refusal
    // would fail the case.
    EXPECT_EQ(written, std::vector<std::string>{name});
  }
}

}  // namespace
