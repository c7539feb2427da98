// The set-up through the real executable: command line, modes, echo, layout
// of the input file and every refusal of bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.hpp"
#include "support/process.hpp"

namespace {

using namespace peakrisk_test;

// The interactive echo: the other mode line and the two pauses.
std::string interactive_echo() {
  std::string echo = fixture_batch_echo;
  // The replacement goes by length from position 0, so the batch echo must open with exactly this
  // line.
  echo.replace(0, std::string("\n Program in Batch Mode\n").size(),
               "\n Non-batch Mode\n");
  // The first pause stands just before the heading of the peaks and the second after the whole
  // echo. Should the heading be gone, find returns npos and insert throws, which fails the test.
  const std::size_t c = echo.find("\n Yearly Peak Concentrations");
  echo.insert(c, "\n \nReturn to Continue: ");
  return echo + "\n \nReturn to continue ... ";
}

TEST(SetupRun, EchoesTheSetUpInBatchModeWithoutReadingStandardInput) {
  scratch_dir dir;
  dir.write("in.txt", input_text(fixture_items()));
  // The text given as standard input must come back untouched in stdin_left: a batch run that
  // paused would have taken the line.
  const run_result r = run_peakrisk(dir, {"in.txt", "1"}, "left alone\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with(fixture_batch_echo)) << r.out;
  EXPECT_EQ(r.stdin_left, "left alone\n");
  EXPECT_TRUE(dir.exists("dose.txt") && dir.exists("pct.txt") &&
              dir.exists("report.txt"));
}

TEST(SetupRun, BatchFlagSelectsTheMode) {
  struct mode_case {
    std::string flag;
    bool batch;
  };
  // The flag counts as a number: leading blanks are skipped, a text without digits is zero, and a
  // value other than zero, even -2, selects batch mode.
  const mode_case cases[] = {{"0", false}, {"abc", false}, {"", false},
                             {"1", true},  {"-2", true},   {" 7", true}};
  for (const auto& c : cases) {
    scratch_dir dir;
    dir.write("in.txt", input_text(fixture_items()));
    // One newline for each of the two pauses. An interactive run uses up both, so nothing is left;
    // a batch run must leave them.
    const run_result r = run_peakrisk(dir, {"in.txt", c.flag}, "\n\n");
    EXPECT_EQ(r.status, 0) << c.flag << r.err;
    const std::string want =
        c.batch ? std::string(fixture_batch_echo) : interactive_echo();
    EXPECT_TRUE(r.out.starts_with(want)) << '"' << c.flag << "\"\n" << r.out;
    EXPECT_EQ(r.stdin_left.empty(), !c.batch) << c.flag;
  }
}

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
  // The title has no blank, because a blank would split it into two items and shift the rest.
  items[0] = std::string(300, 'T');
  items[1] = std::string(120, 'd') + ".txt";
  dir.write("in.txt", input_text(items));
  const run_result r = run_peakrisk(dir, {"in.txt", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n " + items[0] + "\n"), std::string::npos);
  EXPECT_NE(r.out.find("\n      " + items[1] + "\n"), std::string::npos);
  EXPECT_TRUE(dir.exists(items[1]));
}

TEST(SetupRun, WrongArgumentCountStopsBeforeAnyOutput) {
  // None of these has exactly two arguments. The last, which starts with an option-like word, must
  // get the same message as the plain extra argument.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"in.txt"}, {"in.txt", "1", "extra"}, {"--bogus", "in.txt", "1"}};
  for (const auto& args : cases) {
    scratch_dir dir;
    dir.write("in.txt", input_text(fixture_items()));
    const run_result r = run_peakrisk(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, fatal_text("Command Line Failure"));
    EXPECT_FALSE(dir.exists("dose.txt"));
  }
}

TEST(SetupRun, MissingInputFile) {
  scratch_dir dir;
  const run_result r = run_peakrisk(dir, {"absent.txt", "1"});
  EXPECT_EQ(r.status, 1);
  // The empty output shows that the input file is opened before the mode line is printed.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, fatal_text("Opps: Could not Open input file"));
}

TEST(SetupRun, OutputFileThatCannotBeOpenedLeavesEarlierOnesEmpty) {
  scratch_dir dir;
  auto items = fixture_items();
  // Item 3 is the second output file. Its directory does not exist, so opening it fails after the
  // file of item 2 has been created.
  items[2] = "no/such/dir/pct.txt";
  dir.write("in.txt", input_text(items));
  const run_result r = run_peakrisk(dir, {"in.txt", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\n Program in Batch Mode\n");
  EXPECT_EQ(r.err, fatal_text("Opps.  Could not open Output file"));
  EXPECT_TRUE(dir.exists("dose.txt"));
  EXPECT_EQ(dir.read("dose.txt"), "");
}

// One bad input: edits to the fixture's items, how many items to keep, and what the refusal must
// say. A keep_items of 49 reaches the last peak; 0 leaves an empty file.
struct refusal {
  const char* what;
  std::vector<std::pair<int, std::string>> edits;  // item number (1-based), new text
  int keep_items;                                  // truncate the file after this many
  std::string message;
  bool outputs_created;
};

// Faults in items 1 to 6, including file names that clash, are found before an output file is
// created; from item 7 on the outputs already exist. outputs_created records that order for each
// case.
TEST(SetupRun, BadInputIsRefusedWithAMessageThatNamesTheItem) {
  // Peak n is item 13 + n, so peak 17 is item 30. The two-word title makes Site_A item 2 and moves
  // the file name of item 4 to item 5, where a whole number is due. 4294967296 is 2^32, one past
  // the largest unsigned 32-bit value.
  const refusal cases[] = {
      {"file ends early", {}, 8, "input item 9 (slope) is missing or not a number", true},
      {"empty file", {}, 0, "input item 1 (title) is missing", false},
      {"text for a number",
       {{9, "steep"}},
       49,
       "input item 9 (slope) is missing or not a number",
       true},
      {"number with trailing text",
       {{7, "-5.0x"}},
       49,
       "input item 7 (intercept) is missing or not a number",
       true},
      {"nan", {{11, "nan"}}, 49, "input item 11 (rho) is missing or not a number", true},
      {"infinite peak",
       {{30, "inf"}},
       49,
       "input item 30 (peak 17) is missing or not a number",
       true},
      {"fractional count",
       {{5, "1.5e3"}},
       49,
       "input item 5 (n_outer) is missing or not a whole number",
       false},
      {"count beyond 32 bits",
       {{6, "4294967296"}},
       49,
       "input item 6 (n_inner) is outside the 32-bit range",
       false},
      {"two-word title shifts every item",
       {{1, "Benzene Site_A"}},
       49,
       "input item 5 (n_outer) is missing or not a whole number",
       false},
      {"too few realizations",
       {{5, "500"}},
       49,
       "input item 5 (n_outer) must be at least 501",
       false},
      {"too few simulations",
       {{6, "10"}},
       49,
       "input item 6 (n_inner) must be at least 11",
       false},
      {"correlation above 1",
       {{11, "1.0001"}},
       49,
       "input item 11 (rho) must lie between -1 and 1",
       true},
      {"correlation below -1",
       {{11, "-2"}},
       49,
       "input item 11 (rho) must lie between -1 and 1",
       true},
      {"minimum above maximum",
       {{12, "20"}, {13, "10"}},
       49,
       "input item 12 (minimum allowed concentration) must not exceed input item 13 "
       "(maximum allowed concentration)",
       true},
      {"zero peak", {{14, "0"}}, 49, "input item 14 (peak 1) must be positive", true},
      {"negative peak",
       {{49, "-3.2"}},
       49,
       "input item 49 (peak 36) must be positive",
       true},
      {"output names the input",
       {{3, "in.txt"}},
       49,
       "output file in.txt (input item 3) is the input file",
       false},
      {"output names the input by another path",
       {{4, "./sub/../in.txt"}},
       49,
       "output file ./sub/../in.txt (input item 4) is the input file",
       false},
      {"two outputs in one file",
       {{2, "out.txt"}, {4, "./out.txt"}},
       49,
       "input items 2 and 4 name the same output file ./out.txt",
       false},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    auto items = fixture_items();
    for (const auto& [item, text] : c.edits) items[item - 1] = text;
    items.resize(c.keep_items);
    const std::string input = input_text(items);
    dir.write("in.txt", input);
    const run_result r = run_peakrisk(dir, {"in.txt", "1"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, fatal_text(c.message)) << c.what;
    // One case renames item 2 to out.txt, so either name counts as a created output.
    EXPECT_EQ(dir.exists("dose.txt") || dir.exists("out.txt"), c.outputs_created)
        << c.what;
    // Opening the input for writing would have emptied it, so the cases where an output names the
    // input depend on this check.
    EXPECT_EQ(dir.read("in.txt"), input) << c.what;
  }
}

}  // namespace
