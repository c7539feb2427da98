// Pages as a reader gets them, in headless Chromium: rendered and measured,
// screenshotted, printed to PDF and read back.
#pragma once

#include <string>
#include <vector>

#include "support/process.hpp"

namespace peakrisk_test {

// The browser, from PEAKRISK_CHROMIUM or as chromium on the path; "" when
// there is none.
std::string find_chromium();

// Runs the browser headless on a file of dir with the extra arguments; its
// standard output and error go to files of dir. A fresh profile for every
// run, no network but the file, no sandbox only where it cannot work (as
// root).
int run_browser(const std::string& browser, const scratch_dir& dir,
                const std::string& arguments, const std::string& page,
                const std::string& out, const std::string& err);

// The page in the browser: it loads nothing, logs nothing, draws each chart
// (in order, those given, then a control chart) at a size with no two texts
// of a chart over each other, fits every table in the column of text,
// parses as XML, and its screenshot is kept as artifacts/SHOT. The page is
// written to dir as r.html.
void expect_rendered(const std::string& browser, const scratch_dir& dir,
                     const std::string& page, const std::string& shot,
                     const std::vector<std::string>& charts);

// The page r.html of dir printed on paper of the CSS size (A4, letter) as
// artifacts/NAME.pdf, page 1 also as artifacts/NAME-page1.png; the text of
// each page as pdftotext -layout gives it. Empty when pdftotext is missing.
std::vector<std::string> printed_pages(const std::string& browser, const scratch_dir& dir,
                                       const std::string& paper, const std::string& name);

}  // namespace peakrisk_test
