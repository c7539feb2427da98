// The HTML report as a reader gets it. The page refers to nothing outside
// itself and holds no script; a real browser (headless Chromium) fetches
// nothing for it, logs nothing on its console, parses it as XML without an
// error, draws every chart at a size, and lays no two texts of a chart over
// each other. The browser's screenshot of the page is kept in the build tree
// (artifacts/report.png) for a person to look at, and so are the pictures
// of its first printed page on A4 and Letter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "browser.hpp"
#include "support/process.hpp"

namespace {

using namespace peakrisk_test;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string example =
    std::string(PEAKRISK_TEST_DATA) + "/../../examples/riverside.in";

// The report of the bundled example as a site file, with units and years.
std::string site_example_page(const scratch_dir& dir) {
  dir.write("riverside.toml", read_file(std::string(PEAKRISK_TEST_DATA) +
                                        "/../../examples/riverside.toml"));
  const run_result r = run_peakrisk(dir, {"--seed", "20261222", "--threads", "0",
                                          "--output-dir", "site", "riverside.toml"});
  EXPECT_EQ(r.status, 0) << r.err;
  return dir.read("site/riverside.html");
}

// A run with a parametric family of a record with a trend: its fits, its
// probability plots, its trend chart and notes.
std::string family_page(const scratch_dir& dir) {
  dir.write("falling.toml", read_file(std::string(PEAKRISK_TEST_DATA) +
                                      "/../../examples/families/falling.toml"));
  const run_result r = run_peakrisk(
      dir, {"--family", "gev", "--threads", "0", "--output-dir", "f", "falling.toml"});
  EXPECT_EQ(r.status, 0) << r.err;
  return dir.read("f/falling.html");
}

// The report of the bundled example, as the README shows it.
std::string example_page(const scratch_dir& dir) {
  dir.write("riverside.in", read_file(example));
  const run_result r =
      run_peakrisk(dir, {"--seed", "20261222", "--threads", "0", "--target", "1e-2",
                         "--target", "1e-3", "--html", "r.html", "riverside.in", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  return dir.read("r.html");
}

TEST(HtmlReport, NeedsNothingOutsideItself) {
  scratch_dir dir;
  const std::string page = example_page(dir);
  EXPECT_THAT(page, Not(HasSubstr("<script")));
  EXPECT_THAT(page, Not(HasSubstr("@import")));
  EXPECT_FALSE(std::regex_search(page, std::regex(R"((src|href)\s*=)"))) << "a reference";
  EXPECT_FALSE(std::regex_search(page, std::regex(R"(url\((?!#))"))) << "an outside url";
  // The only addresses are the names of the XHTML and SVG vocabularies.
  const std::regex address(R"(\w+://[^"'\s<>]*)");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), address);
       it != std::sregex_iterator(); ++it)
    EXPECT_THAT(it->str(), ::testing::AnyOf("http://www.w3.org/1999/xhtml",
                                            "http://www.w3.org/2000/svg"));
  // What the page must say in words.
  EXPECT_THAT(page, HasSubstr("risk = \u03a6(<i>a</i> + <i>b</i>\u00b7log<sub>10</sub>"));
  EXPECT_THAT(page, HasSubstr("No offset of 5 is added"));
  EXPECT_THAT(page, HasSubstr("95th-percentile yearly risk: median "));
  EXPECT_THAT(page, HasSubstr("Repeat with: <code>peakrisk --seed 20261222 --target 0.01 "
                              "--target 0.001 --html r.html riverside.in 1</code>"));
  EXPECT_THAT(page, HasSubstr("Years above 1e-2: "));
  EXPECT_THAT(page, HasSubstr("The 95th-percentile year exceeds 1e-3 in "));
}

// The bundled example with a note on its set-up (100 simulations per
// realization resolve not its 5th and 95th percentiles) and two targets.
std::string noted_page(const scratch_dir& dir) {
  std::string card = read_file(example);
  const std::size_t at = card.find("\n1000 1000\n");
  EXPECT_NE(at, std::string::npos);
  card.replace(at, 11, "\n1000 100\n");
  dir.write("noted.in", card);
  const run_result r =
      run_peakrisk(dir, {"--seed", "5", "--threads", "0", "--target", "1e-2", "--target",
                         "1e-3", "--html", "r.html", "noted.in", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("100 simulations per realization"));
  return dir.read("r.html");
}

// Printed on A4 and on Letter: page 1 holds the title, the answer, the
// headline chart's caption, the record's key facts and the notes, and the
// rest begins on page 2; the long table repeats its head on every page it
// spans. Page 1 of each is kept as a picture (artifacts/printed-*-page1.png).
void expect_printed(const std::string& browser, const scratch_dir& dir) {
  for (const char* paper : {"A4", "letter"}) {
    SCOPED_TRACE(paper);
    const std::vector<std::string> pages =
        printed_pages(browser, dir, paper, std::string("printed-") + paper);
    if (pages.empty())
      GTEST_SKIP() << "no pdftotext (Debian's poppler-utils) to read the printed pages";
    ASSERT_GE(pages.size(), 3u);
    const std::string& first = pages[0];
    for (const char* part :
         {"Sulphur_dioxide_Riverside_1987-2022", "The answer",
          "The decision statistic: the 95th-percentile yearly risk",
          "The 95th-percentile yearly risk is above the target 1e-2 in",
          "the simulation's precision:", "The headline chart:", "dose-response line",
          "36 yearly peaks", "Notes on this set-up", "100 simulations per realization"})
      EXPECT_THAT(first, HasSubstr(part)) << first;
    EXPECT_THAT(first, Not(HasSubstr("Summary")));
    EXPECT_THAT(pages[1], HasSubstr("Summary"));
    int pages_with_head = 0;
    for (const std::string& page : pages)
      pages_with_head += page.find("PDFu") != std::string::npos;
    // The table's 39 rows, two lines each, take more than one page.
    EXPECT_GE(pages_with_head, 2);
  }
}

TEST(HtmlReport, RendersInARealBrowser) {
  const std::string browser = find_chromium();
  if (browser.empty())
    GTEST_SKIP() << "no Chromium: install Debian's chromium (sh scripts/deps.sh --tests) "
                    "or name the browser in PEAKRISK_CHROMIUM";
  scratch_dir card, site, noted;
  expect_rendered(
      browser, card, example_page(card), "report.png",
      {"chart-headline", "chart-cdf", "chart-dose", "chart-targets", "chart-fit",
       "chart-qq", "chart-pp-empirical-tail", "chart-pp-lognormal", "chart-pp-weibull",
       "chart-pp-gumbel", "chart-pp-gev", "chart-tornado", "chart-conv-p95",
       "chart-conv-mean", "control"});
  expect_rendered(
      browser, noted, noted_page(noted), "noted-report.png",
      {"chart-headline", "chart-cdf", "chart-dose", "chart-targets", "chart-fit",
       "chart-qq", "chart-pp-empirical-tail", "chart-pp-lognormal", "chart-pp-weibull",
       "chart-pp-gumbel", "chart-pp-gev", "chart-tornado", "chart-conv-p95",
       "chart-conv-mean", "control"});
  expect_printed(browser, noted);
  // A site file's page: its keys, units, years and text in the record.
  const std::string page = site_example_page(site);
  EXPECT_THAT(page, HasSubstr("<code>[record] years</code>"));
  EXPECT_THAT(page, HasSubstr("<h3>The site file</h3>"));
  EXPECT_THAT(page, HasSubstr("concentration, ppb (log scale)"));
  expect_rendered(browser, site, page, "site-report.png",
                  {"chart-headline", "chart-cdf", "chart-dose", "chart-fit", "chart-qq",
                   "chart-pp-empirical-tail", "chart-pp-lognormal", "chart-pp-weibull",
                   "chart-pp-gumbel", "chart-pp-gev", "chart-trend", "chart-tornado",
                   "chart-conv-p95", "chart-conv-mean", "control"});
  scratch_dir family;
  const std::string fitted = family_page(family);
  EXPECT_THAT(fitted, HasSubstr("This run draws its years from <b>gev</b>"));
  EXPECT_THAT(fitted, HasSubstr("<b>gev</b> (this run)"));
  EXPECT_THAT(fitted, HasSubstr("The record has a trend of -1.779 per year"));
  EXPECT_THAT(fitted, HasSubstr("the record's fit by the gev family"));
  expect_rendered(
      browser, family, fitted, "family-report.png",
      {"chart-headline", "chart-cdf", "chart-dose", "chart-targets", "chart-fit",
       "chart-qq", "chart-pp-empirical-tail", "chart-pp-lognormal", "chart-pp-weibull",
       "chart-pp-gumbel", "chart-pp-gev", "chart-trend", "chart-tornado",
       "chart-conv-p95", "chart-conv-mean", "control"});
}

}  // namespace
