// --seed-from-report: a run started from the clock is repeated from its
// report alone, whichever time zone wrote the report and whether or not the
// run paused for the keyboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.hpp"
#include "support/process.hpp"
#include "support/times_aside.hpp"

namespace {

using namespace peakrisk_test;
using ::testing::HasSubstr;

TEST(SeedFromReport, RepeatsARunStartedFromTheClockByteForByte) {
  const struct {
    const char* what;
    const char* first_run;
    const char* zone_shown;
  } cases[] = {
      // POSIX zone strings need no zone files: "NPT-5:45" is 5 h 45 min ahead.
      {"batch, quarter-hour zone", "TZ=NPT-5:45 \"$PEAKRISK\" in.txt 1", "UTC+05:45"},
      {"interactive, zone behind UTC",
       "printf '\\n\\n' | TZ=XST+9:30 \"$PEAKRISK\" in.txt 0", "UTC-09:30"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    dir.write("in.txt", input_text(fixture_items()));
    ASSERT_EQ(run_shell(dir, c.first_run), 0) << c.what;
    const std::string dose = dir.read("dose.txt"), pct = dir.read("pct.txt"),
                      report = dir.read("report.txt");
    // The same report name: the archived report is read before it is replaced.
    ASSERT_EQ(
        run_shell(dir, "TZ=UTC \"$PEAKRISK\" --seed-from-report report.txt in.txt 1"), 0)
        << c.what << dir.read(".stderr");
    EXPECT_THAT(dir.read(".stdout"),
                HasSubstr(std::string("\n Seed from report report.txt: "
                                      "clock value ")))
        << c.what;
    EXPECT_THAT(dir.read(".stdout"),
                HasSubstr(std::string(" read as ") + c.zone_shown + ")\n"))
        << c.what;
    EXPECT_EQ(dir.read("dose.txt"), dose) << c.what;
    EXPECT_EQ(dir.read("pct.txt"), pct) << c.what;
    EXPECT_EQ(from_seed_line(dir.read("report.txt")), from_seed_line(report)) << c.what;
  }
}

TEST(SeedFromReport, AReportOfAnotherInputOrNoReportIsRefused) {
  scratch_dir dir;
  auto other = fixture_items();
  other[11] = "2.0";  // another interval: other rejections, another stream
  dir.write("other.txt", input_text(other));
  ASSERT_EQ(run_peakrisk(dir, {"--seed", "99", "other.txt", "1"}).status, 0);
  const std::string archived = dir.read("report.txt");
  dir.write("in.txt", input_text(fixture_items()));
  const run_result r =
      run_peakrisk(dir, {"--seed-from-report", "report.txt", "in.txt", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err,
              HasSubstr("no clock value within an hour before the starting time of "
                        "report.txt ("));
  EXPECT_THAT(r.err, HasSubstr("\nno output file was changed\n"));
  EXPECT_EQ(dir.read("report.txt"), archived);

  const struct {
    std::vector<std::string> args;
    const char* message;
  } refusals[] = {
      {{"--seed-from-report", "absent"},
       "--seed-from-report: cannot read absent: No such file or directory"},
      {{"--seed-from-report", "in.txt"},
       "--seed-from-report: in.txt holds no starting time and random number seed of a "
       "peakrisk report"},
      {{"--seed", "1", "--seed-from-report", "report.txt"},
       "--seed and --seed-from-report cannot be given together"},
  };
  for (const auto& c : refusals) {
    auto args = c.args;
    args.insert(args.end(), {"in.txt", "1"});
    const run_result refused = run_peakrisk(dir, args);
    EXPECT_EQ(refused.status, 1) << c.message;
    EXPECT_EQ(refused.err, fatal_text(c.message));
  }
}

}  // namespace
