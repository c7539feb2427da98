// The finishing work's paths (numeric/lanes.hpp) through the real executable,
// each forced by PEAKRISK_LANES: every recorded output byte for byte on every
// path, with one thread and with every core, by selection and by the full
// sort; the further outputs, the counts above targets and the runs of each
// parametric family the same bytes on every path as on the scalar one (their
// times aside). A path this processor lacks is skipped with the reason, and
// forcing it fails by name. And the program on emulated older processors
// (QEMU's user mode): every recorded byte on the widest path each has and on
// each path forced, the wider ones refused by name, so that no instruction
// of a wider set runs where the processor lacks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "peakrisk/numeric/lanes.hpp"
#include "support/fixture.hpp"
#include "support/golden.hpp"
#include "support/process.hpp"
#include "support/times_aside.hpp"

namespace {

using namespace peakrisk_test;
using peakrisk::lane_path;

// PEAKRISK_LANES set for the runs of one scope.
class forced_lanes {
 public:
  explicit forced_lanes(const std::string& name) {
    setenv("PEAKRISK_LANES", name.c_str(), 1);
  }
  ~forced_lanes() { unsetenv("PEAKRISK_LANES"); }
  forced_lanes(const forced_lanes&) = delete;
  forced_lanes& operator=(const forced_lanes&) = delete;
};

std::string name_of(lane_path path) {
  return std::string(peakrisk::lane_path_name(path));
}

class LanePaths : public ::testing::TestWithParam<lane_path> {
 protected:
  void SetUp() override {
    if (!peakrisk::has_lane_path(GetParam()))
      GTEST_SKIP() << "this processor (or build) has no " << name_of(GetParam())
                   << " path";
  }
};

TEST_P(LanePaths, EveryRecordedByteOnThePath) {
  const forced_lanes forced(name_of(GetParam()));
  const auto cases = golden_cases();
  ASSERT_GE(cases.size(), 6u);
  const std::vector<std::vector<std::string>> variants = {
      {}, {"--threads", "0"}, {"--full-sort"}, {"--full-sort", "--threads", "0"}};
  for (const auto& c : cases)
    for (const auto& options : variants) {
      scratch_dir dir;
      dir.write("case.in", case_input(c));
      std::vector<std::string> args = {"--seed", c.seed};
      args.insert(args.end(), options.begin(), options.end());
      args.push_back("case.in");
      args.push_back(c.batch);
      const run_result r = run_peakrisk(dir, args, "\n\n");
      std::string how = c.name;
      for (const auto& o : options) how += " " + o;
      ASSERT_EQ(r.status, 0) << how << r.err;
      expect_as_recorded(c, dir, r.out, r.err, how);
    }
}

// Everything a run writes with the targets and the further outputs, its
// times and session aside.
struct written {
  int status = -1;
  std::string out, err, dose_risk, percentile, report, html, json, csv;
};

written run_all(const std::string& lanes, const std::vector<std::string>& options) {
  const forced_lanes forced(lanes);
  auto items = fixture_items();
  items[4] = "700";
  items[5] = "2001";
  scratch_dir dir;
  dir.write("in.txt", input_text(items));
  std::vector<std::string> args = {"--seed",   "77",     "--target",       "1e-4",
                                   "--target", "0.02",   "--html",         "r.html",
                                   "--json",   "r.json", "--realizations", "r.csv"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("in.txt");
  args.push_back("1");
  const run_result r = run_peakrisk(dir, args);
  return {r.status,
          r.out,
          r.err,
          dir.read("dose.txt"),
          dir.read("pct.txt"),
          from_seed_line(dir.read("report.txt")),
          html_without_session(dir.read("r.html")),
          without_session(dir.read("r.json")),
          dir.read("r.csv")};
}

TEST_P(LanePaths, FurtherOutputsAndTargetsAsOnTheScalarPath) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--threads", "0"}, {"--full-sort"}}) {
    std::string how = name_of(GetParam());
    for (const auto& o : options) how += " " + o;
    const written want = run_all("scalar", options);
    const written got = run_all(name_of(GetParam()), options);
    ASSERT_EQ(want.status, 0) << want.err;
    ASSERT_EQ(got.status, 0) << how << got.err;
    EXPECT_NE(want.html.find("1e-4"), std::string::npos) << "the targets are shown";
    EXPECT_EQ(got.out, want.out) << how;
    EXPECT_EQ(got.err, want.err) << how;
    EXPECT_EQ(got.dose_risk, want.dose_risk) << how;
    EXPECT_EQ(got.percentile, want.percentile) << how;
    EXPECT_EQ(got.report, want.report) << how;
    EXPECT_EQ(got.html, want.html) << how;
    EXPECT_EQ(got.json, want.json) << how;
    EXPECT_EQ(got.csv, want.csv) << how;
  }
}

// A run with each parametric family, whose years and fits take the path
// too: every output as on the scalar path.
TEST_P(LanePaths, FamilyRunsAsOnTheScalarPath) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--family", "lognormal"},
        {"--family", "weibull"},
        {"--family", "gumbel"},
        {"--family", "gev"},
        {"--family", "gev", "--threads", "0"}}) {
    std::string how = name_of(GetParam());
    for (const auto& o : options) how += " " + o;
    const written want = run_all("scalar", options);
    const written got = run_all(name_of(GetParam()), options);
    ASSERT_EQ(want.status, 0) << want.err;
    ASSERT_EQ(got.status, 0) << how << got.err;
    EXPECT_NE(want.json.find("\"resamples\""), std::string::npos) << "a family run";
    EXPECT_EQ(got.out, want.out) << how;
    EXPECT_EQ(got.err, want.err) << how;
    EXPECT_EQ(got.dose_risk, want.dose_risk) << how;
    EXPECT_EQ(got.percentile, want.percentile) << how;
    EXPECT_EQ(got.report, want.report) << how;
    EXPECT_EQ(got.html, want.html) << how;
    EXPECT_EQ(got.json, want.json) << how;
    EXPECT_EQ(got.csv, want.csv) << how;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, LanePaths,
                         ::testing::ValuesIn(peakrisk::every_lane_path),
                         [](const auto& info) { return name_of(info.param); });

// A run that cannot take the path it is told to: the reason, no output
// file, and a failing status; a name that is no path, and each path that
// this processor lacks.
TEST(LanePathSwitch, AForcedPathTheRunCannotTakeFailsByName) {
  struct refused {
    std::string name, message;
  };
  std::vector<refused> cases = {
      {"wide",
       "PEAKRISK_LANES=wide names no path of the finishing work: give scalar, "
       "sse2, avx2 or avx512"}};
  for (const lane_path p : peakrisk::every_lane_path)
    if (!peakrisk::has_lane_path(p))
      cases.push_back({name_of(p), "PEAKRISK_LANES=" + name_of(p) +
                                       ": this processor has no " + name_of(p) +
                                       " path for the finishing work"});
  for (const refused& c : cases) {
    const forced_lanes forced(c.name);
    scratch_dir dir;
    dir.write("in.txt", input_text(fixture_items()));
    const run_result r = run_peakrisk(dir, {"--seed", "5", "in.txt", "1"});
    EXPECT_NE(r.status, 0) << c.name;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(dir.exists("dose.txt")) << c.name;
    EXPECT_FALSE(dir.exists("report.txt")) << c.name;
  }
  if (cases.size() == 1)
    std::printf("every path is on this processor: only a name that is no path refused\n");
}

// QEMU's processor models, emulated instruction by instruction: its base
// x86-64 (SSE2, no AVX) and its widest (AVX2, no AVX-512); an instruction
// of a set the model lacks stops the program (SIGILL).
struct emulated {
  std::string model;
  std::vector<std::string> paths;  // what the program finds on it
};

std::string shell_quoted(const std::string& s) {
  return "'" + s + "'";
}

// Whether the program is built with AddressSanitizer, whose shadow memory
// the emulator cannot give it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

TEST(OlderProcessors, EveryRecordedByteOnEachPathAndTheWiderOnesRefused) {
  if (sanitized)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit in the emulator; the "
                    "build without sanitizers runs this test";
  if (std::system("command -v qemu-x86_64 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no qemu-x86_64 (Debian's qemu-user) to emulate older processors";
  const emulated models[] = {{"qemu64", {"scalar", "sse2"}},
                             {"max", {"scalar", "sse2", "avx2"}}};
  const auto cases = golden_cases();
  for (const emulated& m : models) {
    // The default path, the widest the model has, on every case and both
    // thread counts; then each path forced, on the first case.
    std::vector<std::pair<std::string, std::string>> runs;  // lanes, options
    for (const char* options : {"", "--threads 0"}) runs.push_back({"", options});
    for (const std::string& p : m.paths) runs.push_back({p, "--threads 0"});
    for (std::size_t r = 0; r < runs.size(); ++r)
      for (const auto& c : cases) {
        if (r >= 2 && &c != &cases.front()) break;
        scratch_dir dir;
        dir.write("case.in", case_input(c));
        const std::string how =
            m.model + " " + runs[r].first + " " + runs[r].second + " " + c.name;
        const int status = run_shell(
            dir, "printf '\\n\\n' | " +
                     (runs[r].first.empty() ? std::string("env -u PEAKRISK_LANES")
                                            : "env PEAKRISK_LANES=" + runs[r].first) +
                     " qemu-x86_64 -cpu " + m.model + " \"$PEAKRISK\" --seed " + c.seed +
                     " " + runs[r].second + " case.in " + shell_quoted(c.batch));
        ASSERT_EQ(status, 0) << how << dir.read(".stderr");
        expect_as_recorded(c, dir, dir.read(".stdout"), dir.read(".stderr"), how);
      }
    std::string has;
    for (const std::string& p : m.paths) has += (has.empty() ? "" : ", ") + p;
    for (const lane_path p : peakrisk::every_lane_path) {
      const std::string name = name_of(p);
      if (std::find(m.paths.begin(), m.paths.end(), name) != m.paths.end()) continue;
      scratch_dir dir;
      dir.write("in.txt", input_text(fixture_items()));
      const int status = run_shell(dir, "PEAKRISK_LANES=" + name + " qemu-x86_64 -cpu " +
                                            m.model + " \"$PEAKRISK\" --seed 5 in.txt 1");
      EXPECT_NE(status, 0) << m.model << " " << name;
      EXPECT_NE(dir.read(".stderr").find(
                    "PEAKRISK_LANES=" + name + ": this processor has no " + name +
                    " path for the finishing work (it has " + has + ")"),
                std::string::npos)
          << m.model << ": " << dir.read(".stderr");
      EXPECT_FALSE(dir.exists("dose.txt")) << m.model << " " << name;
    }
  }
}

}  // namespace
