// Runs side by side, from the JSON results that the program wrote: two
// sites, a site before and after a measure that lowers its peaks by 20 %,
// the same site under two dose-response lines. The reader refuses, by name,
// what is not a peakrisk result; the page states each run's answer, the
// differences key by key and where intervals do not overlap, and reads in a
// browser as a reader sees it (artifacts/compare.png, and page 1 printed).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "browser.hpp"
#include "peakrisk/input/results.hpp"
#include "peakrisk/run/text.hpp"
#include "peakrisk/writers/comparison.hpp"
#include "support/process.hpp"

namespace {

using namespace peakrisk_test;
using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<double> site_peaks = {41.5, 38.2, 36.0, 33.1, 30.7, 29.9, 28.4, 27.0,
                                        25.6, 24.8, 23.3, 22.1, 21.7, 20.2, 19.5, 18.8,
                                        17.4, 16.9, 15.3, 14.6, 13.2, 12.8, 11.1, 10.5};

// A site file of the peaks, each multiplied by `factor` (as a scenario's
// scale would), under the probit line of the slope given.
std::string site(const std::string& title, double factor, const std::string& slope,
                 const std::vector<double>& peaks = site_peaks) {
  std::ostringstream text;
  text << "title = \"" << title << "\"\nunits = \"ppb\"\n[record]\npeaks = [";
  for (std::size_t i = 0; i < peaks.size(); ++i)
    text << (i > 0 ? ", " : "") << peakrisk::shortest_text(peaks[i] * factor);
  text << "]\n[dose_response]\nintercept = -5.0\nintercept_se = 0.5\nslope = " << slope
       << "\nslope_se = 0.3\ncorrelation = -0.8\n[allowed]\nminimum = 0.1\n"
          "maximum = 1000.0\n[run]\nrealizations = 800\nsimulations = 200\nseed = 11\n"
          "targets = [1e-3, 1e-2]\n";
  return text.str();
}

// The runs of the site files, each read back from its JSON results.
std::vector<peakrisk::compared_run> runs_of(
    const scratch_dir& dir,
    const std::vector<std::pair<std::string, std::string>>& sites) {
  std::vector<peakrisk::compared_run> runs;
  for (const auto& [name, text] : sites) {
    dir.write(name + ".toml", text);
    const run_result r = run_peakrisk(dir, {name + ".toml"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto run = peakrisk::read_results(dir.read(name + ".json"), name + ".json");
    EXPECT_TRUE(run) << run.error().message;
    if (run) runs.push_back(*run);
  }
  return runs;
}

std::vector<std::string> keys_of(const std::vector<peakrisk::setup_difference>& rows) {
  std::vector<std::string> keys;
  for (const auto& d : rows) keys.push_back(d.key);
  return keys;
}

TEST(Compare, TwoScalesTwoModelsTwoSites) {
  scratch_dir dir;
  const auto scaled = runs_of(dir, {{"before", site("Before", 1.0, "2.0")},
                                    {"after", site("After", 0.8, "2.0")}});
  ASSERT_EQ(scaled.size(), 2u);
  // What changed: the record's peaks and what follows from them, and the
  // title; not the line, the counts or the seed.
  const auto scale_keys = keys_of(peakrisk::setup_differences(scaled));
  for (const char* key : {"title", "items.peaks_sorted", "record_mean", "input_file"})
    EXPECT_THAT(scale_keys, ::testing::Contains(key));
  EXPECT_THAT(scale_keys, Not(::testing::Contains("items.slope")));
  EXPECT_THAT(scale_keys, Not(::testing::Contains("seed.value")));
  // Lower peaks, lower risk: every headline median of B below A's.
  for (const auto k : {peakrisk::statistic::p50, peakrisk::statistic::p95})
    EXPECT_LT(scaled[1].summary[k].median, scaled[0].summary[k].median);

  const auto models = runs_of(
      dir, {{"steep", site("Steep", 1.0, "3.5")}, {"flat", site("Flat", 1.0, "1.0")}});
  ASSERT_EQ(models.size(), 2u);
  const auto model_keys = keys_of(peakrisk::setup_differences(models));
  EXPECT_THAT(model_keys, ::testing::Contains("items.slope"));
  EXPECT_THAT(model_keys, Not(::testing::Contains("items.peaks_sorted")));
  // Lines this far apart: the intervals do not overlap, and a sentence says so.
  const auto separated = peakrisk::separated_texts(models, peakrisk::statistic::p95);
  ASSERT_FALSE(separated.empty());
  EXPECT_THAT(separated[0], ::testing::StartsWith("The 95 % intervals of the "));
  const std::string json_text = peakrisk::comparison_json(models);
  const auto doc = nlohmann::json::parse(json_text);
  EXPECT_EQ(doc["program"], "peakrisk");
  EXPECT_EQ(doc["comparison"]["statistic"], "p95");
  EXPECT_EQ(doc["comparison"]["runs"][1]["decision"]["median"].get<double>(),
            models[1].summary[peakrisk::statistic::p95].median);
  EXPECT_EQ(doc["comparison"]["separated"].size(), separated.size());

  // Two sites of other records, counts and targets: side by side all the same.
  std::vector<double> other = site_peaks;
  other.resize(18);
  std::string second = site("Second site", 1.3, "2.0", other);
  second.replace(second.find("realizations = 800"), 18, "realizations = 600");
  second.replace(second.find("targets = [1e-3, 1e-2]"), 22, "targets = [5e-3]");
  const auto sites =
      runs_of(dir, {{"first", site("First site", 1.0, "2.0")}, {"second", second}});
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_EQ(sites[1].realizations, 600);
  const std::string page = peakrisk::comparison_html(sites);
  EXPECT_THAT(page, HasSubstr("<h1>A comparison of 2 runs</h1>"));
  EXPECT_THAT(page, HasSubstr("<code>items.outer_realizations</code>"));
  EXPECT_THAT(page, HasSubstr("<code>targets</code>"));
  // A target that only one run has: its cell for the other is a dash.
  EXPECT_THAT(page, HasSubstr("above 5e-3: share of the realizations, the simulation's "
                              "precision</td><td>\u2014</td>"));
}

TEST(Compare, RefusesWhatIsNotAPeakriskResultByName) {
  scratch_dir dir;
  dir.write("s.toml", site("S", 1.0, "2.0"));
  ASSERT_EQ(run_peakrisk(dir, {"s.toml"}).status, 0);
  const std::string good = dir.read("s.json");
  auto doc = nlohmann::ordered_json::parse(good);
  auto other = doc;
  other["program"] = "elsewhere";
  auto cut = doc;
  cut.erase("percentile_file");
  const struct {
    std::string text, message;
  } cases[] = {
      {"not json {", "x.json is not the JSON results of a peakrisk run: it is not JSON"},
      {"[1, 2]",
       "x.json is not the JSON results of a peakrisk run: it does not name peakrisk and "
       "its "
       "version as its program"},
      {other.dump(),
       "x.json is not the JSON results of a peakrisk run: it does not name peakrisk and "
       "its "
       "version as its program"},
      {cut.dump(),
       "x.json is not the JSON results of a peakrisk run: key 'percentile_file' not "
       "found"},
      {dir.read("s.dr"),
       "x.json is not the JSON results of a peakrisk run: it is not JSON"},
  };
  for (const auto& c : cases) {
    const auto r = peakrisk::read_results(c.text, "x.json");
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  // Results of a version before the decision and the scale: p95 and 1.
  doc.erase("decision");
  doc["record"].erase("scale");
  const auto older = peakrisk::read_results(doc.dump(), "old.json");
  ASSERT_TRUE(older) << older.error().message;
  EXPECT_EQ(older->decision, peakrisk::statistic::p95);
  EXPECT_EQ(older->scale, 1.0);
}

TEST(Compare, RendersInARealBrowser) {
  const std::string browser = find_chromium();
  if (browser.empty())
    GTEST_SKIP() << "no Chromium: install Debian's chromium (sh scripts/deps.sh --tests) "
                    "or name the browser in PEAKRISK_CHROMIUM";
  scratch_dir dir;
  const auto runs = runs_of(dir, {{"before", site("Before the measure", 1.0, "2.0")},
                                  {"after", site("After the measure", 0.8, "2.0")},
                                  {"flat", site("Another line", 1.0, "1.2")}});
  ASSERT_EQ(runs.size(), 3u);
  const std::string page = peakrisk::comparison_html(runs);
  expect_rendered(browser, dir, page, "compare.png",
                  {"chart-headline", "chart-families", "control"});
  const std::vector<std::string> pages = printed_pages(browser, dir, "A4", "compare");
  if (pages.empty()) GTEST_SKIP() << "no pdftotext (Debian's poppler-utils)";
  for (const char* part : {"A comparison of 3 runs", "A: Before the measure",
                           "C: Another line", "The headline chart:"})
    EXPECT_THAT(pages[0] + pages[1], HasSubstr(part));
}

}  // namespace

// The command: the results of runs (one scaled by --scale) side by side,
// written all or nothing; what it cannot read is refused by name before
// anything is written.
TEST(Compare, TheCommandWritesTheComparisonOrNothing) {
  scratch_dir dir;
  dir.write("s.toml", site("Site", 1.0, "2.0"));
  ASSERT_EQ(run_peakrisk(dir, {"--json", "a.json", "s.toml"}).status, 0);
  const run_result scaled =
      run_peakrisk(dir, {"--scale", "0.8", "--json", "b.json", "s.toml"});
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  EXPECT_THAT(scaled.out, HasSubstr("The peaks were multiplied by 0.8 before the run"));
  const auto b = nlohmann::json::parse(dir.read("b.json"));
  EXPECT_EQ(b["record"]["scale"], 0.8);
  EXPECT_THAT(b["record"]["repeat"].get<std::string>(), HasSubstr("--scale 0.8"));

  const run_result r = run_peakrisk(
      dir, {"--compare", "a.json", "b.json", "--html", "c.html", "--json", "c.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(dir.read("c.html"), HasSubstr("<h1>A comparison of 2 runs</h1>"));
  const auto c = nlohmann::json::parse(dir.read("c.json"));
  ASSERT_EQ(c["comparison"]["runs"].size(), 2u);
  EXPECT_LT(c["comparison"]["runs"][1]["decision"]["median"].get<double>(),
            c["comparison"]["runs"][0]["decision"]["median"].get<double>());

  // One site under two families: the family is what differs.
  ASSERT_EQ(run_peakrisk(dir, {"--family", "gev", "--json", "g.json", "s.toml"}).status,
            0);
  ASSERT_EQ(
      run_peakrisk(dir, {"--compare", "a.json", "g.json", "--json", "f.json"}).status, 0);
  const auto f = nlohmann::json::parse(dir.read("f.json"));
  bool family_differs = false;
  for (const auto& d : f["comparison"]["differences"])
    family_differs =
        family_differs || (d["key"] == "family" && d["values"][0] == "empirical-tail" &&
                           d["values"][1] == "gev");
  EXPECT_TRUE(family_differs) << f["comparison"]["differences"].dump();

  dir.write("not.json", "{\"program\": \"other\"}");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"--compare", "a.json", "not.json", "--html", "d.html"}, "not.json is not "},
      {{"--compare", "a.json", "gone.json", "--html", "d.html"},
       "--compare: cannot read gone.json: No such file or directory"},
      {{"--compare", "a.json", "b.json", "--html", "a.json"},
       "--html a.json names the results a.json, which --compare reads"},
      {{"--compare", "a.json", "b.json"},
       "--compare writes its comparison with --html FILE or --json FILE"},
  };
  for (const auto& f : refused) {
    const run_result bad = run_peakrisk(dir, f.args);
    EXPECT_EQ(bad.status, 1) << f.message;
    EXPECT_THAT(bad.err, HasSubstr(f.message));
    EXPECT_FALSE(dir.exists("d.html"));
  }
  EXPECT_EQ(nlohmann::json::parse(dir.read("a.json"))["program"], "peakrisk");
}
