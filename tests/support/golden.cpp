/*
 * Reads the list of recorded cases, rebuilds a case's input by replacing five lines of the
 * example, and compares the results of a run with the recordings. A case from golden_cases goes
 * through case_input to a run in a scratch directory, and expect_as_recorded then checks what came
 * out. The output names set in the input are the names read back there, so the two must change
 * together.
 */
#include "support/golden.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/process.hpp"
#include "support/times_aside.hpp"

namespace peakrisk_test {

namespace {

const std::string golden = std::string(PEAKRISK_TEST_DATA) + "/golden/";
const std::string example =
    std::string(PEAKRISK_TEST_DATA) + "/../../examples/riverside.in";

}  // namespace

std::vector<golden_case> golden_cases() {
  std::vector<golden_case> cases;
  std::ifstream in(golden + "cases.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    golden_case c;
    // The counts and bounds stay text, so they reach the input exactly as typed in cases.txt.
    fields >> c.name >> c.seed >> c.batch >> c.outer >> c.inner >> c.lo >> c.hi;
    cases.push_back(c);
  }
  return cases;
}

std::string case_input(const golden_case& c) {
  std::istringstream in(read_file(example));
  std::string text;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    switch (++n) {
      case 2:
        line = "case.dr";
        break;
      case 3:
        line = "case.pct";
        break;
      case 4:
        line = "case.rpt";
        break;
      case 5:
        line = c.outer + " " + c.inner;
        break;
      case 9:
        line = c.lo + " " + c.hi;
        break;
      default:
        break;
    }
    text += line + "\n";
  }
  return text;
}

std::string recorded(const golden_case& c, const std::string& kind) {
  return read_file(golden + c.name + "." + kind);
}

void expect_as_recorded(const golden_case& c, const scratch_dir& dir,
                        const std::string& out, const std::string& err,
                        const std::string& how) {
  EXPECT_EQ(err, recorded(c, "err")) << how;
  EXPECT_EQ(out, recorded(c, "out")) << how;
  EXPECT_EQ(dir.read("case.dr"), recorded(c, "dr")) << how;
  EXPECT_EQ(dir.read("case.pct"), recorded(c, "pct")) << how;
  EXPECT_EQ(from_seed_line(dir.read("case.rpt")), recorded(c, "rpt")) << how;
}

}  // namespace peakrisk_test
