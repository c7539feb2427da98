// --seed-from-report: a run started from the clock is repeated from its
// report alone, whichever time zone wrote the report and whether or not the
// run paused for the keyboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <sstream>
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

// The report's start and finish lines set to `start` as local time under a
// zone `east_minutes` ahead of UTC: the report of a run under a clock that
// read so.
std::string dated(const std::string& report, std::time_t start, int east_minutes) {
  const std::time_t local = start + std::time_t{east_minutes} * 60;
  std::tm tm{};
  gmtime_r(&local, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &tm);
  std::string out;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(" Starting Time:") || line.starts_with(" Finishing Time:"))
      line = line.substr(0, 30) + text;
    out += line + "\n";
  }
  out.pop_back();  // the report ends without a line break
  return out;
}

// Runs seeded by a clock before 1970 or after 2038, as the seed rule seeds
// them, are found and repeated from their reports like any other.
TEST(SeedFromReport, RepeatsRunsOfClocksBefore1970AndAfter2038) {
  const struct {
    const char* what;
    std::time_t clock;
    const char* zone;
    int east_minutes;
  } cases[] = {
      {"1960, behind UTC", -315619200 + 12345, "XST+9:30", -570},
      {"2039, ahead of UTC", 2177452800 + 777, "NPT-5:45", 345},
      {"the last second of the range", 2147483647, "UTC", 0},
      {"the first second after it", 2147483648, "UTC", 0},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    dir.write("in.txt", input_text(fixture_items()));
    ASSERT_EQ(run_shell(dir, std::string("TZ=") + c.zone + " \"$PEAKRISK\" --seed " +
                                 std::to_string(c.clock) + " in.txt 1"),
              0)
        << c.what;
    const std::string dose = dir.read("dose.txt"), pct = dir.read("pct.txt");
    const std::string report = dated(dir.read("report.txt"), c.clock + 1, c.east_minutes);
    dir.write("archived.txt", report);
    ASSERT_EQ(
        run_shell(dir, "TZ=UTC \"$PEAKRISK\" --seed-from-report archived.txt in.txt 1"),
        0)
        << c.what << dir.read(".stderr");
    EXPECT_THAT(dir.read(".stdout"),
                HasSubstr("\n Seed from report archived.txt: clock value " +
                          std::to_string(c.clock) + " (its starting time "))
        << c.what;
    EXPECT_EQ(dir.read("dose.txt"), dose) << c.what;
    EXPECT_EQ(dir.read("pct.txt"), pct) << c.what;
    EXPECT_EQ(from_seed_line(dir.read("report.txt")), from_seed_line(report)) << c.what;
  }
}

// A report with CR LF line ends and trailing blanks, as a mail or another
// system leaves it, is read as it was written.
TEST(SeedFromReport, AcceptsLineEndsAndBlanksOfOtherSystems) {
  scratch_dir dir;
  dir.write("in.txt", input_text(fixture_items()));
  ASSERT_EQ(run_peakrisk(dir, {"in.txt", "1"}).status, 0);
  const std::string dose = dir.read("dose.txt");
  std::string changed;
  for (const char ch : dir.read("report.txt"))
    changed += ch == '\n' ? "  \t\r\n" : std::string(1, ch);
  dir.write("archived.txt", changed + " \r\n");
  const run_result r =
      run_peakrisk(dir, {"--seed-from-report", "archived.txt", "in.txt", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("dose.txt"), dose);
}

// A report of a --seed run is repeated when its seed is one people give;
// another says what was tried.
TEST(SeedFromReport, ARunSeededByASeedValue) {
  scratch_dir dir;
  dir.write("in.txt", input_text(fixture_items()));
  for (const char* seed : {"4242", "20261222"}) {
    ASSERT_EQ(run_peakrisk(dir, {"--seed", seed, "in.txt", "1"}).status, 0);
    const std::string pct = dir.read("pct.txt");
    const run_result r =
        run_peakrisk(dir, {"--seed-from-report", "report.txt", "in.txt", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(std::string("\n Seed from report report.txt: --seed ") +
                                 seed + " (the report's run was seeded by --seed " +
                                 seed + ", not by the clock)\n"));
    EXPECT_EQ(dir.read("pct.txt"), pct) << seed;
  }
  ASSERT_EQ(run_peakrisk(dir, {"--seed", "123456789", "in.txt", "1"}).status, 0);
  const std::string archived = dir.read("report.txt");
  const run_result r =
      run_peakrisk(dir, {"--seed-from-report", "report.txt", "in.txt", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr(" gives its random number seed "));
  EXPECT_THAT(
      r.err,
      HasSubstr(" with this input, nor any --seed from 0 to 999999 or written as a "
                "date YYYYMMDD from 1900 to 2099: the report comes from another "
                "input, another version, or a run seeded by --seed with another "
                "value\nno output file was changed\n"));
  EXPECT_EQ(dir.read("report.txt"), archived);
}

// An ordinary narrow interval (150 to 151 on the bundled example accepts
// 1.7e-4 of the draws) is searched in about the time of its run. The limit
// only catches a search that does not end.
TEST(SeedFromReport, ANarrowIntervalIsSearchedQuickly) {
  scratch_dir dir;
  std::string example =
      read_file(std::string(PEAKRISK_TEST_DATA) + "/../../examples/riverside.in");
  example.replace(example.find("5.0 400.0"), 9, "150 151");
  example.replace(example.find("1000 1000"), 9, "501 11");
  dir.write("in.txt", example);
  ASSERT_EQ(run_peakrisk(dir, {"in.txt", "1"}).status, 0);
  const std::string pct = dir.read("riverside.pct");
  ASSERT_EQ(run_shell(dir,
                      "timeout 120 \"$PEAKRISK\" --seed-from-report riverside.rpt "
                      "in.txt 1"),
            0)
      << dir.read(".stderr");
  EXPECT_THAT(dir.read(".stderr"),
              HasSubstr("\n--seed-from-report: searching 97201 clock values for "
                        "the random number seed "));
  EXPECT_EQ(dir.read("riverside.pct"), pct);
}

TEST(SeedFromReport, ARunThatWouldNotRepeatTheReportIsRefused) {
  scratch_dir dir;
  dir.write("in.txt", input_text(fixture_items()));
  ASSERT_EQ(run_peakrisk(dir, {"in.txt", "1"}).status, 0);
  // The table changed by hand: the seed is found, the run does not write it again.
  std::string report = dir.read("report.txt");
  const std::size_t cell = report.find("e-0", report.find("0.500 "));
  report[cell - 2] = report[cell - 2] == '9' ? '8' : '9';
  dir.write("report.txt", report);
  const std::string dose = dir.read("dose.txt");
  const run_result r =
      run_peakrisk(dir, {"--seed-from-report", "report.txt", "in.txt", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err,
              HasSubstr("the run from report.txt leaves its random number seed but "
                        "writes another report: line "));
  EXPECT_THAT(r.err, HasSubstr("\nno output file was changed\n"));
  EXPECT_EQ(dir.read("report.txt"), report);
  EXPECT_EQ(dir.read("dose.txt"), dose);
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
  EXPECT_EQ(r.err,
            inner_note(11) +
                unchanged_text("--seed-from-report: report.txt comes from another input: "
                               "line 23 from the seed line on reads \" Minimum allowed "
                               "con.     0.100\" where the report has \" Minimum allowed "
                               "con.     2.000\""));
  EXPECT_EQ(dir.read("report.txt"), archived);

  mkdir(dir.file("folder").c_str(), 0755);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refusals[] = {
      {{"--seed-from-report", "absent"},
       "--seed-from-report: cannot read absent: No such file or directory"},
      {{"--seed-from-report", "in.txt"},
       "--seed-from-report: in.txt holds no starting time and random number seed of a "
       "peakrisk report"},
      {{"--seed-from-report", "folder"},
       "--seed-from-report: folder is a directory, not a report file"},
      {{"--seed-from-report", "/dev/zero"},
       "--seed-from-report: /dev/zero is not a peakrisk report: it holds more than 65536 "
       "bytes, more than any report"},
      {{"--seed-from-report", "/dev/urandom"},
       "--seed-from-report: /dev/urandom is not a peakrisk report: it holds more than "
       "65536 bytes, more than any report"},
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

namespace {

// A family run's report holds its family: repeated without the family it
// is another input, said at once; with it, the run repeats.
TEST(SeedFromReport, AFamilyRunsReportAsksForItsFamily) {
  scratch_dir dir;
  dir.write("in.txt", input_text(fixture_items()));
  ASSERT_EQ(run_peakrisk(dir, {"--family", "gumbel", "in.txt", "1"}).status, 0);
  const std::string archived = dir.read("report.txt");
  dir.write("archived.rpt", archived);
  const run_result plain =
      run_peakrisk(dir, {"--seed-from-report", "archived.rpt", "in.txt", "1"});
  EXPECT_EQ(plain.status, 1);
  EXPECT_THAT(plain.err, HasSubstr("archived.rpt comes from another input: line 25 from "
                                   "the seed line on reads nothing where the report has "
                                   "\" Family of the Peaks:"));
  EXPECT_THAT(plain.err, HasSubstr("give --family as it did"));
  const run_result again = run_peakrisk(
      dir, {"--family", "gumbel", "--seed-from-report", "archived.rpt", "in.txt", "1"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(from_seed_line(dir.read("report.txt")), from_seed_line(archived));
}

}  // namespace
