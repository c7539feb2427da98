// The program's output bytes against the recorded outputs of tests/data/golden:
// the console, the dose-risk file, the percentile file and the report from its
// seed line on, for every case of cases.txt, on the default path, with every
// core, and with the C library's other paths of its elementary functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/golden.hpp"
#include "support/process.hpp"

namespace {

using namespace peakrisk_test;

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
      expect_as_recorded(c, dir, r.out, r.err, how);
    }
  }
}

}  // namespace
