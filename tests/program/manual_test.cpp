// The manual's OPTIONS and --help are one list: both come from the table of
// options (--help is made from it), so the manual must name every option,
// with its value, in the table's order, and no other.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace {

using namespace peakrisk_test;

// "-h, --help" or "--seed T" from a line of --help's options.
std::vector<std::string> help_options(const std::string& help) {
  std::vector<std::string> options;
  std::istringstream in(help.substr(help.find("\nOptions")));
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("  -")) continue;
    // The names and value end where the help's blanks begin.
    const std::size_t gap = line.find("  ", 2);
    options.push_back(line.substr(2, gap == std::string::npos ? gap : gap - 2));
  }
  return options;
}

// The same from the manual's .TP entries under OPTIONS: the fonts dropped,
// "\-" as "-".
std::vector<std::string> manual_options(const std::string& manual) {
  const std::size_t from = manual.find("\n.SH OPTIONS"),
                    to = manual.find("\n.SH ", from + 1);
  std::istringstream in(manual.substr(from, to - from));
  std::vector<std::string> options;
  for (std::string line; std::getline(in, line);) {
    if (line != ".TP" || !std::getline(in, line)) continue;
    std::string plain;
    for (std::size_t i = line.find(' ') + 1; i < line.size(); ++i) {
      if (line.compare(i, 2, "\\-") == 0) {
        plain += '-';
        ++i;
      } else if (line[i] != '"') {
        plain += line[i];
      }
    }
    // The macros' blanks between their arguments: one, none before a comma.
    std::string tidy;
    for (const char c : plain)
      if (!(c == ' ' && (tidy.empty() || tidy.back() == ' '))) tidy += c;
    for (std::size_t at; (at = tidy.find(" ,")) != std::string::npos;) tidy.erase(at, 1);
    options.push_back(tidy);
  }
  return options;
}

TEST(Manual, NamesEveryOptionOfTheTableInItsOrder) {
  scratch_dir dir;
  const run_result help = run_peakrisk(dir, {"--help"});
  ASSERT_EQ(help.status, 0);
  const std::vector<std::string> options = help_options(help.out);
  ASSERT_GE(options.size(), 15u);
  EXPECT_EQ(
      manual_options(read_file(std::string(PEAKRISK_SOURCE_DIR) + "/doc/peakrisk.1")),
      options);
}

}  // namespace
