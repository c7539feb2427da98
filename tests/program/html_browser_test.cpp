// The HTML report as a reader gets it. The page refers to nothing outside
// itself and holds no script; a real browser (headless Chromium) fetches
// nothing for it, logs nothing on its console, parses it as XML without an
// error, draws every chart at a size, and lays no two texts of a chart over
// each other. The browser's screenshot of the page is kept in the build tree
// (artifacts/report.png) for a person to look at.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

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

// The browser, from PEAKRISK_CHROMIUM or as chromium on the path.
std::string find_chromium() {
  if (const char* given = std::getenv("PEAKRISK_CHROMIUM")) return given;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/chromium";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Runs the browser headless on a file of dir with the extra arguments; its
// standard output and error go to files of dir. A fresh profile for every
// run, no network but the file, no sandbox only where it cannot work (as
// root).
int run_browser(const std::string& browser, const scratch_dir& dir,
                const std::string& arguments, const std::string& page,
                const std::string& out, const std::string& err) {
  const std::string profile = dir.file("profile-" + out);
  std::string command = "timeout 60 '" + browser +
                        "' --headless --disable-gpu --disable-quic --no-first-run "
                        "--disable-background-networking --disable-component-update "
                        "--disable-sync --disable-dev-shm-usage --hide-scrollbars "
                        "--user-data-dir='" +
                        profile + "' ";
  if (geteuid() == 0) command += "--no-sandbox ";
  command += arguments + " 'file://" + dir.file(page) + "' > '" + dir.file(out) +
             "' 2> '" + dir.file(err) + "'";
  const int status = std::system(command.c_str());
  std::filesystem::remove_all(profile);
  return status;
}

// Reports, in an element the dump of the page then shows: the resources
// the page loaded, its height, each chart's drawn size, each pair of a
// chart's texts whose boxes overlap, and each table wider than the text.
const char* const measuring_script = R"(<script>
(function () {
  const out = {resources: performance.getEntriesByType('resource').map(e => e.name),
               height: Math.ceil(document.documentElement.scrollHeight), charts: [],
               overlaps: []};
  for (const svg of document.querySelectorAll('svg')) {
    const r = svg.getBoundingClientRect();
    out.charts.push({id: svg.id, width: r.width, height: r.height});
    const texts = [...svg.querySelectorAll('text')].map(t => [t.textContent, t.getBoundingClientRect()]);
    for (let i = 0; i < texts.length; ++i)
      for (let j = i + 1; j < texts.length; ++j) {
        const a = texts[i][1], b = texts[j][1];
        if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 &&
            b.top < a.bottom - 0.5)
          out.overlaps.push(svg.id + ': "' + texts[i][0] + '" and "' + texts[j][0] + '"');
      }
  }
  // Every table within the column of text, so nothing runs off the page.
  const body = document.body.getBoundingClientRect();
  const style = getComputedStyle(document.body);
  const right = body.right - parseFloat(style.paddingRight);
  out.wide = [...document.querySelectorAll('table')]
      .filter(t => t.getBoundingClientRect().right > right + 0.5)
      .map(t => (t.id || t.querySelector('th').textContent) + ': ' +
                Math.ceil(t.getBoundingClientRect().right - right) + ' px too wide');
  const pre = document.createElement('pre');
  pre.id = 'measured';
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
})();
</script>
)";

// The page in the browser: measured (its charts, in order, are those
// given), parsed as XML, and its screenshot kept as artifacts/SHOT.
void expect_rendered(const std::string& browser, const scratch_dir& dir,
                     const std::string& page, const std::string& shot,
                     const std::vector<std::string>& charts) {
  ASSERT_FALSE(page.empty());
  dir.write("r.html", page);

  // A control chart whose two texts do overlap shows that the measuring
  // sees an overlap where there is one.
  std::string measured_page = page;
  measured_page.insert(measured_page.rfind("</body>"),
                       std::string("<svg id=\"control\" width=\"400\" height=\"300\">"
                                   "<text x=\"10\" y=\"20\">AAAA</text>"
                                   "<text x=\"20\" y=\"24\">BBBB</text></svg>\n") +
                           measuring_script);
  dir.write("measured.html", measured_page);
  // Measured at the width of the screenshot, whose height it gives.
  ASSERT_EQ(
      run_browser(browser, dir,
                  "--window-size=1000,1000 --enable-logging=stderr --v=0 --dump-dom",
                  "measured.html", "dom.txt", "log.txt"),
      0)
      << dir.read("log.txt");
  const std::string dom = dir.read("dom.txt");
  const std::size_t at = dom.find("<pre id=\"measured\">");
  ASSERT_NE(at, std::string::npos) << dom.substr(0, 2000);
  const std::size_t from = at + std::string("<pre id=\"measured\">").size();
  std::string text = dom.substr(from, dom.find("</pre>", from) - from);
  text = std::regex_replace(text, std::regex("&quot;"), "\"");
  text = std::regex_replace(text, std::regex("&amp;"), "&");
  const auto found = nlohmann::json::parse(text);

  EXPECT_TRUE(found["resources"].empty()) << found["resources"].dump();
  std::vector<std::string> ids;
  for (const auto& chart : found["charts"]) {
    ids.push_back(chart["id"]);
    EXPECT_GT(chart["width"].get<double>(), 300.0) << chart["id"];
    EXPECT_GT(chart["height"].get<double>(), 200.0) << chart["id"];
  }
  EXPECT_EQ(ids, charts);
  EXPECT_EQ(found["overlaps"], nlohmann::json::array({"control: \"AAAA\" and \"BBBB\""}))
      << found["overlaps"].dump(1);
  EXPECT_EQ(found["wide"], nlohmann::json::array()) << found["wide"].dump(1);
  // Nothing on the console: no error, no warning, nothing at all.
  EXPECT_THAT(dir.read("log.txt"), Not(HasSubstr("CONSOLE")));

  // As XML the page parses without an error.
  dir.write("page.xhtml", page);
  ASSERT_EQ(
      run_browser(browser, dir, "--dump-dom", "page.xhtml", "xml.txt", "xml-log.txt"), 0);
  const std::string xml = dir.read("xml.txt");
  EXPECT_THAT(xml, HasSubstr("chart-tornado"));
  EXPECT_THAT(xml, Not(HasSubstr("parsererror")));

  // The screenshot of the whole page.
  const std::string artifacts = PEAKRISK_ARTIFACT_DIR;
  std::filesystem::create_directories(artifacts);
  const int height = found["height"].get<int>();
  EXPECT_EQ(run_browser(browser, dir,
                        "--window-size=1000," + std::to_string(height) +
                            " --screenshot='" + artifacts + "/" + shot + "'",
                        "r.html", "shot.txt", "shot-log.txt"),
            0)
      << dir.read("shot-log.txt");
  EXPECT_GT(std::filesystem::file_size(artifacts + "/" + shot), 10000u);
}

// Printed: the page of dir as a PDF for a person to look at, whose long
// table repeats its head on every page it spans.
void expect_printed(const std::string& browser, const scratch_dir& dir) {
  const std::string artifacts = PEAKRISK_ARTIFACT_DIR;
  const std::string pdf = artifacts + "/report.pdf";
  EXPECT_EQ(
      run_browser(browser, dir, "--no-pdf-header-footer --print-to-pdf='" + pdf + "'",
                  "r.html", "pdf.txt", "pdf-log.txt"),
      0)
      << dir.read("pdf-log.txt");
  EXPECT_GT(std::filesystem::file_size(pdf), 10000u);
  if (std::system("command -v pdftotext > /dev/null") != 0)
    GTEST_SKIP() << "no pdftotext (Debian's poppler-utils) to read the printed pages";
  ASSERT_EQ(
      std::system(
          ("pdftotext -layout '" + pdf + "' '" + dir.file("report.txt") + "'").c_str()),
      0);
  // pdftotext parts the pages with a form feed.
  const std::string printed = dir.read("report.txt");
  int pages_with_head = 0;
  for (std::size_t start = 0; start < printed.size();) {
    const std::size_t end = std::min(printed.find('\f', start), printed.size());
    const std::string page_text = printed.substr(start, end - start);
    pages_with_head += page_text.find("PDFu") != std::string::npos;
    start = end + 1;
  }
  // The table's 39 rows, two lines each, take more than one page.
  EXPECT_GE(pages_with_head, 2) << printed;
}

TEST(HtmlReport, RendersInARealBrowser) {
  const std::string browser = find_chromium();
  if (browser.empty())
    GTEST_SKIP() << "no Chromium: install Debian's chromium (sh scripts/deps.sh --tests) "
                    "or name the browser in PEAKRISK_CHROMIUM";
  scratch_dir card, site;
  expect_rendered(browser, card, example_page(card), "report.png",
                  {"chart-cdf", "chart-dose", "chart-targets", "chart-fit", "chart-qq",
                   "chart-tornado", "chart-conv-p95", "chart-conv-mean", "control"});
  expect_printed(browser, card);
  // A site file's page: its keys, units, years and text in the record.
  const std::string page = site_example_page(site);
  EXPECT_THAT(page, HasSubstr("<code>[record] years</code>"));
  EXPECT_THAT(page, HasSubstr("<h3>The site file</h3>"));
  EXPECT_THAT(page, HasSubstr("concentration, ppb (log scale)"));
  expect_rendered(browser, site, page, "site-report.png",
                  {"chart-cdf", "chart-dose", "chart-fit", "chart-qq", "chart-tornado",
                   "chart-conv-p95", "chart-conv-mean", "control"});
}

}  // namespace
