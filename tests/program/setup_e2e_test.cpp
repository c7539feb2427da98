// The set-up through the real executable: command line, modes, echo, layout
// of the input file and every refusal of bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/fixture.hpp"
#include "support/process.hpp"

namespace {

using namespace peakrisk_test;

// The interactive echo: the other mode line and the two pauses.
std::string interactive_echo() {
  // Built by editing the batch echo, not kept as a second copy, so a change to the fixture's echo
  // reaches both modes' expectations.
  std::string echo = fixture_batch_echo;
  // The text replaced is as long as the batch mode line, so the fixture's echo must begin with
  // exactly that line; nothing here checks it.
  echo.replace(0, std::string("\n Program in Batch Mode\n").size(),
               "\n Non-batch Mode\n");
  // Searched after the mode line is swapped, since the new line is shorter and moves what follows.
  // If the heading were absent, c would be npos and insert would throw std::out_of_range, which
  // fails the test.
  const std::size_t c = echo.find("\n Yearly Peak Concentrations");
  echo.insert(c, "\n \nReturn to Continue: ");
  return echo + "\n \nReturn to continue ... ";
}

// The run gets a line on standard input that it has no use for. Finding the same line in
// stdin_left afterwards shows that batch mode consumed none of it.
TEST(SetupRun, EchoesTheSetUpInBatchModeWithoutReadingStandardInput) {
  scratch_dir dir;
  dir.write("in.txt", input_text(fixture_items()));
  const run_result r = run_peakrisk(dir, {"in.txt", "1"}, "left alone\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with(fixture_batch_echo)) << r.out;
  EXPECT_EQ(r.stdin_left, "left alone\n");
  EXPECT_TRUE(dir.exists("dose.txt") && dir.exists("pct.txt") &&
              dir.exists("report.txt"));
}

// A flag that is not a whole number gives interactive mode, as ever, and
// standard error says so, since the run then waits for the Return key.
TEST(SetupRun, BatchFlagSelectsTheMode) {
  struct mode_case {
    std::string flag;
    bool batch;
    std::string note;
  };
  // The rows show that the part before the decimal point decides: "1.5" gives batch mode like "1",
  // while "0.5" counts as 0 and gives interactive mode with a note. A negative number such as "-2"
  // still means batch, and leading space is accepted.
  const mode_case cases[] = {
      {"0", false, ""},
      {"-0", false, ""},
      {"abc", false,
       "BATCH \"abc\" is not a number: interactive mode; give 1 for batch\n"},
      {"yes", false,
       "BATCH \"yes\" is not a number: interactive mode; give 1 for batch\n"},
      {"", false, "BATCH \"\" is not a number: interactive mode; give 1 for batch\n"},
      {"0.5", false,
       "BATCH \"0.5\" is not a whole number: interactive mode; give 1 for batch\n"},
      {"1", true, ""},
      {"-2", true, ""},
      {" 7", true, ""},
      {"1.5", true, ""},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    dir.write("in.txt", input_text(fixture_items()));
    // The two line ends answer the two pauses that interactive_echo() holds. A batch run gets them
    // too, so that the same input tells the modes apart.
    const run_result r = run_peakrisk(dir, {"in.txt", c.flag}, "\n\n");
    EXPECT_EQ(r.status, 0) << c.flag << r.err;
    const std::string want =
        c.batch ? std::string(fixture_batch_echo) : interactive_echo();
    EXPECT_TRUE(r.out.starts_with(want)) << '"' << c.flag << "\"\n" << r.out;
    // Interactive mode uses up both line ends and leaves nothing; batch mode leaves them in place.
    // A wrong mode fails here even if the echo looked right.
    EXPECT_EQ(r.stdin_left.empty(), !c.batch) << c.flag;
    // Standard error is compared whole, so the note on the flag must come first, then the note for
    // 11 simulations, with nothing between or after them.
    EXPECT_EQ(r.err, c.note + inner_note(11)) << c.flag;
  }
}

// The same items are written once on a single line and once one to a line; both must give the echo
// of the fixture, so line ends count as mere separators.
TEST(SetupRun, LayoutOfTheItemsDoesNotMatter) {
  for (layout style : {layout::one_line, layout::one_per_line}) {
    scratch_dir dir;
    dir.write("in.txt", input_text(fixture_items(), style));
    const run_result r = run_peakrisk(dir, {"in.txt", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(fixture_batch_echo)) << r.out;
  }
}

TEST(SetupRun, LongTitleAndFileNamesAreReadWhole) {
  scratch_dir dir;
  auto items = fixture_items();
  // 300 characters here and 124 in the file name below (120 and ".txt") stand for lengths that a
  // fixed buffer might cut.
  items[0] = std::string(300, 'T');
  items[1] = std::string(120, 'd') + ".txt";
  dir.write("in.txt", input_text(items));
  const run_result r = run_peakrisk(dir, {"in.txt", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The line end after the text matters: a title cut short or split over lines would not match.
  EXPECT_NE(r.out.find("\n " + items[0] + "\n"), std::string::npos);
  EXPECT_NE(r.out.find("\n      " + items[1] + "\n"), std::string::npos);
  // The echo could show the whole name while the run opened a shortened one, so the file itself is
  // looked up as well.
  EXPECT_TRUE(dir.exists(items[1]));
}

// Ends with a line end, so that a case can append its own explanation as the last line.
const char* const command_line_failure =
    "Command Line Failure\nusage: peakrisk [options] INPUT BATCH\npeakrisk --help for "
    "more\n";

TEST(SetupRun, WrongArgumentCountStopsBeforeAnyOutput) {
  const struct {
    std::vector<std::string> args;
    const char* what;
  } cases[] = {
      {{}, "INPUT and BATCH are missing"},
      {{"in.txt"}, "BATCH is missing after INPUT"},
      {{"in.txt", "1", "extra"},
       "more arguments than INPUT and BATCH: \"extra\" follows BATCH"},
      {{"--bogus", "in.txt", "1"}, "unknown option --bogus"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    // A good input file is in place, so the refusal can come from the arguments alone.
    dir.write("in.txt", input_text(fixture_items()));
    const run_result r = run_peakrisk(dir, c.args);
    EXPECT_EQ(r.status, 1);
    // Even the mode line is missing from standard output: the arguments are judged before the mode
    // is announced.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, fatal_text(command_line_failure + std::string(c.what)));
    EXPECT_FALSE(dir.exists("dose.txt"));
  }
}

TEST(SetupRun, InputFileThatCannotBeReadIsNamedWithTheReason) {
  scratch_dir dir;
  // A directory gets its own row because on Linux it can be opened for reading and fails only when
  // read; the refusal has to name that cause and not a system error text.
  mkdir(dir.file("folder").c_str(), 0755);
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"absent.txt", "absent.txt: No such file or directory"},
               {"folder", "folder is a directory"}};
  for (const auto& c : cases) {
    const run_result r = run_peakrisk(dir, {c.name, "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              fatal_text(std::string("Opps: Could not Open input file\n") + c.reason));
  }
}

TEST(SetupRun, OutputFileThatCannotBeOpenedLeavesNoOutputBehind) {
  scratch_dir dir;
  auto items = fixture_items();
  // The vector counts from 0, so index 2 is input item 3, the number in the message. The path
  // fails because its folders do not exist.
  items[2] = "no/such/dir/pct.txt";
  dir.write("in.txt", input_text(items));
  const run_result r = run_peakrisk(dir, {"in.txt", "1"});
  EXPECT_EQ(r.status, 1);
  // The mode line is out but the echo is not: the output files are tried before the set-up is
  // shown.
  EXPECT_EQ(r.out, "\n Program in Batch Mode\n");
  EXPECT_EQ(r.err, unchanged_text("Opps.  Could not open Output file\n"
                                  "no/such/dir/pct.txt (input item 3): No such file or "
                                  "directory"));
  // dose.txt is item 2, ahead of the name that fails, and could have been opened first. It must
  // still be gone when the run ends.
  EXPECT_FALSE(dir.exists("dose.txt"));
}

// Expected after the refusals of a count that is not a whole number, since a shifted item tends to
// show there first. A whole number out of range, such as 500, is refused without it.
const char* const shift_hint =
    "\n(items 1 to 4 are single words: a title or file name with spaces, or a missing "
    "name, shifts every later item)";

// A row states just its difference from the fixture's good items, so the message can be put down
// to that difference.
struct refusal {
  const char* what;
  std::vector<std::pair<int, std::string>> edits;  // item number (1-based), new text
  int keep_items;                                  // truncate the file after this many
  std::string message;
};

TEST(SetupRun, BadInputIsRefusedWithAMessageThatNamesTheItem) {
  // Peak n is input item 13 + n, as item 30 is peak 17. In the missing-name row the empty item 4
  // vanishes between separators: 1000 becomes the report name, the next 1000 n_outer, and "-5.0"
  // lands on n_inner. In the overflow row 1e160 is a valid number, but its square, 1e320, exceeds
  // a double. The NUL row passes the length 9 because a plain literal would end at the NUL.
  const refusal cases[] = {
      {"file ends early", {}, 8, "input item 9 (slope) is missing or not a number"},
      {"empty file", {}, 0, "input item 1 (title) is missing"},
      {"text for a number",
       {{9, "steep"}},
       49,
       "input item 9 (slope) is missing or not a number: \"steep\""},
      {"number with trailing text",
       {{7, "-5.0x"}},
       49,
       "input item 7 (intercept) is missing or not a number: \"-5.0x\""},
      {"nan",
       {{11, "nan"}},
       49,
       "input item 11 (rho) is missing or not a number: \"nan\""},
      {"infinite peak",
       {{30, "inf"}},
       49,
       "input item 30 (peak 17) is missing or not a number: \"inf\""},
      {"decimal comma",
       {{15, "98,5"}},
       49,
       "input item 15 (peak 2) is missing or not a number: \"98,5\""},
      {"control bytes and a long word are quoted safely",
       {{16, std::string("9\x01\x1b[2J\"\\") + std::string(60, 'x')}},
       49,
       "input item 16 (peak 3) is missing or not a number: "
       "\"9\\x01\\x1b[2J\\\"\\\\xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
      {"overflowing number",
       {{20, "1e400"}},
       49,
       "input item 20 (peak 7) is missing or not a number: \"1e400\""},
      {"word beyond 4096 bytes",
       {{7, std::string(5000, '7')}},
       49,
       "input item 7 (intercept) is longer than 4096 bytes"},
      {"fractional count",
       {{5, "1.5e3"}},
       49,
       "input item 5 (n_outer) is missing or not a whole number: \"1.5e3\"" +
           std::string(shift_hint)},
      {"count beyond 32 bits",
       {{6, "4294967296"}},
       49,
       "input item 6 (n_inner) must be a whole number from 11 to 2147483647, not "
       "4294967296"},
      {"two-word title shifts every item",
       {{1, "Benzene Site_A"}},
       49,
       "input item 5 (n_outer) is missing or not a whole number: \"report.txt\"" +
           std::string(shift_hint)},
      {"missing output name shifts every item",
       {{4, ""}, {5, "1000"}, {6, "1000"}},
       49,
       "input item 6 (n_inner) is missing or not a whole number: \"-5.0\"" +
           std::string(shift_hint)},
      {"too few realizations",
       {{5, "500"}},
       49,
       "input item 5 (n_outer) must be a whole number from 501 to 2147483647, not 500"},
      {"too few simulations",
       {{6, "10"}},
       49,
       "input item 6 (n_inner) must be a whole number from 11 to 2147483647, not 10"},
      {"correlation above 1",
       {{11, "1.0001"}},
       49,
       "input item 11 (rho) must lie between -1 and 1, not 1.0001"},
      {"correlation below -1",
       {{11, "-2"}},
       49,
       "input item 11 (rho) must lie between -1 and 1, not -2"},
      {"minimum above maximum",
       {{12, "20"}, {13, "10"}},
       49,
       "input item 12 (minimum allowed concentration) must not exceed input item 13 "
       "(maximum allowed concentration)"},
      {"negative standard error of the intercept",
       {{8, "-0.8"}},
       49,
       "input item 8 (standard error of the intercept) must be 0 or more, not -0.8"},
      {"negative standard error of the slope",
       {{10, "-1e-9"}},
       49,
       "input item 10 (standard error of the slope) must be 0 or more, not -1e-9"},
      {"record whose variance overflows",
       {{14, "1e300"}, {15, "1e160"}},
       49,
       "the peak record (input items 14 to 49) is too large to compute with: its mean or "
       "variance overflows"},
      {"control byte in an output name",
       {{3, std::string("pct\x07.txt")}},
       49,
       "input item 3 (percentile file name) holds a control byte, which no output file "
       "name "
       "may hold: \"pct\\x07.txt\""},
      {"NUL in an output name",
       {{2, std::string("dose\0.txt", 9)}},
       49,
       "input item 2 (dose-risk file name) holds a control byte, which no output file "
       "name may hold: \"dose\\x00.txt\""},
      {"zero peak", {{14, "0"}}, 49, "input item 14 (peak 1) must be positive, not 0"},
      {"negative peak",
       {{49, "-3.2"}},
       49,
       "input item 49 (peak 36) must be positive, not -3.2"},
      {"output names the input",
       {{3, "in.txt"}},
       49,
       "output file in.txt (input item 3) is the input file"},
      {"output names the input by another path",
       {{4, "./sub/../in.txt"}},
       49,
       "output file ./sub/../in.txt (input item 4) is the input file"},
      {"two outputs in one file",
       {{2, "out.txt"}, {4, "./out.txt"}},
       49,
       "input items 2 and 4 name the same output file ./out.txt"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    auto items = fixture_items();
    // Edits come before the cut, while the items still have their full number; item numbers count
    // from 1, so {9, "steep"} sets items[8].
    for (const auto& [item, text] : c.edits) items[item - 1] = text;
    // 49 keeps the whole card, 13 set-up items and 36 peaks. Keeping 8 makes item 9 the first one
    // missing, and keeping 0 gives an empty file.
    items.resize(c.keep_items);
    mkdir(dir.file("sub").c_str(), 0755);  // ./sub/../in.txt reaches the input
    const std::string input = input_text(items);
    dir.write("in.txt", input);
    const run_result r = run_peakrisk(dir, {"in.txt", "1"});
    EXPECT_EQ(r.status, 1) << c.what;
    // Whole standard error again, so a second message or a stray note fails the row.
    EXPECT_EQ(r.err, unchanged_text(c.message)) << c.what;
    EXPECT_FALSE(dir.exists("dose.txt") || dir.exists("out.txt")) << c.what;
    // Some rows name in.txt as an output, so a refusal that came after opening the outputs would
    // have emptied the input.
    EXPECT_EQ(dir.read("in.txt"), input) << c.what;
  }
}

}  // namespace
