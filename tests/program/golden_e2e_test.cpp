// The program's output bytes against the recorded outputs of tests/data/golden:
// the console, the dose-risk file, the percentile file and the report from its
// seed line on, for every case of cases.txt, on the default path, with every
// core, and with the C library's other paths of its elementary functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace {

using namespace peakrisk_test;

const std::string golden = std::string(PEAKRISK_TEST_DATA) + "/golden/";
const std::string example =
    std::string(PEAKRISK_TEST_DATA) + "/../../examples/riverside.in";

struct golden_case {
  std::string name, seed, batch, outer, inner, lo, hi;
};

std::vector<golden_case> golden_cases() {
  std::vector<golden_case> cases;
  std::ifstream in(golden + "cases.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    golden_case c;
    fields >> c.name >> c.seed >> c.batch >> c.outer >> c.inner >> c.lo >> c.hi;
    cases.push_back(c);
  }
  return cases;
}

// The bundled example with the case's output names, counts and interval, as
// make_golden.sh writes it.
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

std::string from_seed_line(const std::string& report) {
  const std::size_t at = report.find(" Random Number Seed");
  return at == std::string::npos ? std::string() : report.substr(at);
}

// The C library picks its exp, log, log10 and pow at start-up by processor
// feature, and its variants for processors with and without fused
// multiply-add differ in the last bit of about one result in a thousand;
// the program uses its own. This setting makes the C library take the
// variants of a processor without those features (both spellings of the
// feature names, since the C library's versions differ; unknown names are
// ignored), as on an older machine, where nothing may change.
const char* const older_machine =
    "glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA,-AVX512F";

struct path {
  std::vector<std::string> options;
  const char* tunables;
  std::string what;
};

TEST(RecordedOutputs, EveryByteAsRecorded) {
  const auto cases = golden_cases();
  ASSERT_GE(cases.size(), 6u);
  const path paths[] = {
      {{}, nullptr, ""},
      {{"--threads", "0"}, nullptr, " --threads 0"},
      {{"--threads", "0"}, older_machine, " on an older machine's libm"}};
  for (const auto& c : cases) {
    for (const path& p : paths) {
      const std::vector<std::string>& options = p.options;
      if (p.tunables != nullptr) setenv("GLIBC_TUNABLES", p.tunables, 1);
      scratch_dir dir;
      dir.write("case.in", case_input(c));
      std::vector<std::string> args = {"--seed", c.seed};
      args.insert(args.end(), options.begin(), options.end());
      args.push_back("case.in");
      args.push_back(c.batch);
      const run_result r = run_peakrisk(dir, args, "\n\n");
      unsetenv("GLIBC_TUNABLES");
      const std::string how = c.name + p.what;
      ASSERT_EQ(r.status, 0) << how << r.err;
      EXPECT_EQ(r.err, "") << how;
      EXPECT_EQ(r.out, read_file(golden + c.name + ".out")) << how;
      EXPECT_EQ(dir.read("case.dr"), read_file(golden + c.name + ".dr")) << how;
      EXPECT_EQ(dir.read("case.pct"), read_file(golden + c.name + ".pct")) << how;
      EXPECT_EQ(from_seed_line(dir.read("case.rpt")), read_file(golden + c.name + ".rpt"))
          << how;
    }
  }
}

}  // namespace
