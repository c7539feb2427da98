/*
 * Drives a headless Chromium through shell commands and turns what comes back into test
 * expectations. Pages, dumps, logs and profiles pass through files in one scratch directory, while
 * screenshots and PDFs go to the artifact directory. expect_rendered must run before printed_pages
 * on the same directory, because it writes the r.html that the printing reads. Its measurements
 * come from a script put into a copy of the page, which leaves its findings as JSON in the dumped
 * DOM. Both reach the browser through run_browser, which expects a browser path that has been
 * found.
 */
#include "browser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

namespace peakrisk_test {

using ::testing::HasSubstr;
using ::testing::Not;

// The variable wins over the path search and is returned without a check that it can be run.
// Otherwise the first directory with an executable chromium is taken.
std::string find_chromium() {
  if (const char* given = std::getenv("PEAKRISK_CHROMIUM")) return given;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    // At the last entry find gives npos, which min cuts to the length. For "/a:/b" the entries end
    // at 2 and 5, and start then becomes 6, past the length 5, which ends the loop.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/chromium";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// The arguments go into the command unquoted so that several options split into words; a caller
// must quote any path inside them.
int run_browser(const std::string& browser, const scratch_dir& dir,
                const std::string& arguments, const std::string& page,
                const std::string& out, const std::string& err) {
  // Named after the output file, so runs with different output names in one directory don't share
  // a profile.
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
  // This is the raw status from system, not an exit code, so callers compare it with 0 only. A run
  // stopped by timeout exits with 124, which arrives on Linux as 31744.
  const int status = std::system(command.c_str());
  std::filesystem::remove_all(profile);
  return status;
}

namespace {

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

}  // namespace

// The list of charts must not be empty and must end with "control", since the ids compared with it
// include the chart added here. A failed ASSERT returns from this function only; the caller
// carries on.
void expect_rendered(const std::string& browser, const scratch_dir& dir,
                     const std::string& page, const std::string& shot,
                     const std::vector<std::string>& charts) {
  ASSERT_FALSE(page.empty());
  dir.write("r.html", page);

  // A control chart whose two texts do overlap shows that the measuring
  // sees an overlap where there is one.
  std::string measured_page = page;
  // The control goes in before the script, which can measure only elements already parsed. The
  // last </body> is the one sought, so the page's own charts come first in the order of ids.
  measured_page.insert(measured_page.rfind("</body>"),
                       std::string("<svg id=\"control\" width=\"400\" height=\"300\">"
                                   "<text x=\"10\" y=\"20\">AAAA</text>"
                                   "<text x=\"20\" y=\"24\">BBBB</text></svg>\n") +
                           measuring_script);
  // A separate file, so that r.html stays without the control and the script for the screenshot
  // and the printing.
  dir.write("measured.html", measured_page);
  // Measured at the width of the screenshot, whose height it gives.
  ASSERT_EQ(
      run_browser(browser, dir,
                  "--window-size=1000,1000 --enable-logging=stderr --v=0 --dump-dom",
                  "measured.html", "dom.txt", "log.txt"),
      0)
      << dir.read("log.txt");
  const std::string dom = dir.read("dom.txt");
  // The script's source is in the dump too, but it never spells out this tag, so a match means the
  // script ran to its end.
  const std::size_t at = dom.find("<pre id=\"measured\">");
  ASSERT_NE(at, std::string::npos) << dom.substr(0, 2000);
  const std::size_t from = at + std::string("<pre id=\"measured\">").size();
  std::string text = dom.substr(from, dom.find("</pre>", from) - from);
  text = std::regex_replace(text, std::regex("&quot;"), "\"");
  // Ampersands are decoded last: done first, "&amp;quot;" would become "&quot;" and then a bare
  // quote that breaks the JSON.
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
  // Exactly one overlap is expected, so the test fails both when a real chart has one and when the
  // measuring misses the control's.
  EXPECT_EQ(found["overlaps"], nlohmann::json::array({"control: \"AAAA\" and \"BBBB\""}))
      << found["overlaps"].dump(1);
  EXPECT_EQ(found["wide"], nlohmann::json::array()) << found["wide"].dump(1);
  // Nothing on the console: no error, no warning, nothing at all.
  EXPECT_THAT(dir.read("log.txt"), Not(HasSubstr("CONSOLE")));

  // As XML the page parses without an error.
  dir.write("page.xhtml", page);
  // The .xhtml ending makes the browser use its XML parser, which puts a parsererror element into
  // the document at a mistake. Finding the first chart's id shows that content was reached.
  ASSERT_EQ(
      run_browser(browser, dir, "--dump-dom", "page.xhtml", "xml.txt", "xml-log.txt"), 0);
  const std::string xml = dir.read("xml.txt");
  EXPECT_THAT(xml, HasSubstr(charts.front()));
  EXPECT_THAT(xml, Not(HasSubstr("parsererror")));

  // The screenshot of the whole page.
  const std::string artifacts = PEAKRISK_ARTIFACT_DIR;
  std::filesystem::create_directories(artifacts);
  // Read with the control in the page but before the result element was added, so the window is
  // tall enough for r.html at the same width.
  const int height = found["height"].get<int>();
  EXPECT_EQ(run_browser(browser, dir,
                        "--window-size=1000," + std::to_string(height) +
                            " --screenshot='" + artifacts + "/" + shot + "'",
                        "r.html", "shot.txt", "shot-log.txt"),
            0)
      << dir.read("shot-log.txt");
  EXPECT_GT(std::filesystem::file_size(artifacts + "/" + shot), 10000u);
}

// Returns a value, so it can use only EXPECT checks, and goes on after a failed one.
std::vector<std::string> printed_pages(const std::string& browser, const scratch_dir& dir,
                                       const std::string& paper,
                                       const std::string& name) {
  const std::string artifacts = PEAKRISK_ARTIFACT_DIR;
  std::filesystem::create_directories(artifacts);
  const std::string pdf = artifacts + "/" + name + ".pdf";
  std::string page = dir.read("r.html");
  // Placed at the end of the first style sheet, where it overrides an earlier @page size of equal
  // weight.
  page.insert(page.find("</style>"), "@page { size: " + paper + "; }\n");
  dir.write("printed.html", page);
  EXPECT_EQ(
      run_browser(browser, dir, "--no-pdf-header-footer --print-to-pdf='" + pdf + "'",
                  "printed.html", "pdf.txt", "pdf-log.txt"),
      0)
      << dir.read("pdf-log.txt");
  EXPECT_GT(std::filesystem::file_size(pdf), 10000u);
  // By now the PDF has been made and checked, so a machine without pdftotext skips only the
  // reading back.
  if (std::system("command -v pdftotext > /dev/null") != 0) return {};
  EXPECT_EQ(
      std::system(
          ("pdftotext -layout '" + pdf + "' '" + dir.file(name + ".txt") + "'").c_str()),
      0);
  // Page 1 as a picture, for a person to look at.
  EXPECT_EQ(std::system(("pdftoppm -f 1 -l 1 -r 80 -png -singlefile '" + pdf + "' '" +
                         artifacts + "/" + name + "-page1'")
                            .c_str()),
            0);
  // pdftotext parts the pages with a form feed.
  const std::string printed = dir.read(name + ".txt");
  std::vector<std::string> pages;
  // A form feed at the very end adds no empty page: "one\ftwo\f" has length 8, and after "two"
  // start is 8, which stops the loop.
  for (std::size_t start = 0; start < printed.size();) {
    const std::size_t end = std::min(printed.find('\f', start), printed.size());
    pages.push_back(printed.substr(start, end - start));
    start = end + 1;
  }
  return pages;
}

}  // namespace peakrisk_test
