// The complete run through the real executable, seeded with --seed: the
// three files' structure, the console, reproducibility, and the refusals and
// failures of the run itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.hpp"
#include "support/process.hpp"
#include "support/times_aside.hpp"

namespace {

using namespace peakrisk_test;
using ::testing::HasSubstr;

// A final newline adds no empty line and a last line without one still counts, so line counts mean
// the same for the dose-risk file, which ends in a newline, and the report, which does not.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits at blanks and keeps a place for a word that is no number, since strtod gives 0 for it.
// Indexes into the result therefore count words: a label at the start of a line shifts the numbers
// after it by one.
std::vector<double> numbers_of(const std::string& line) {
  std::vector<double> v;
  std::istringstream in(line);
  for (std::string w; in >> w;) v.push_back(std::strtod(w.c_str(), nullptr));
  return v;
}

// The format must hold exactly one conversion, for a double. The tests use it to rebuild a printed
// field, so that the comparison covers the padding as well as the digits.
std::string fixed(const char* format, double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, x);
  return buf;
}

// The progress line before this text has ended itself, so the leading newline shows as an empty
// line. Tests append this to the expected output or match it as the end of the console text.
const char* const console_tail =
    "\n Sorting ..."
    "\n Printing Report "
    "\n Successful Completion\n\n";

// One complete run in a directory of its own. The directory is kept beside the result so that a
// test can read the output files after the constructor has run the program.
struct seeded_run {
  // The defaults give a batch run with a fixed seed. A flag of "0" makes the run interactive, and
  // keys must then hold the returns it waits for.
  explicit seeded_run(const std::vector<std::string>& items,
                      const std::string& seed = "12345", const std::string& flag = "1",
                      const std::string& keys = "") {
    dir.write("in.txt", input_text(items));
    result = run_peakrisk(dir, {"--seed", seed, "in.txt", flag}, keys);
  }
  scratch_dir dir;
  run_result result;
};

// A title reaches the terminal with its control bytes escaped, as the
// messages quote words: an escape sequence in it can neither recolour nor
// retitle the terminal. Every other byte is shown as it is.
TEST(CompleteRun, ConsoleShowsControlBytesOfTheTitleEscaped) {
  auto items = fixture_items();
  // ESC, BEL and DEL have to come out as \x1b, \x07 and \x7f. The backslash followed by x, the
  // quote and the two bytes c3 a9 are there to pass through unchanged, so a backslash of the title
  // is not doubled.
  items[0] = std::string("A\x1b]0;owned\x07\x1b[31mB\x7f\\x\"\xc3\xa9");
  seeded_run run(items);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_THAT(run.result.out,
              HasSubstr("\n A\\x1b]0;owned\\x07\\x1b[31mB\\x7f\\x\"\xc3\xa9\n -----"));
  // Where char is signed, bytes from 0x80 up are negative. The test for c >= 0 keeps the two bytes
  // of the accented letter from being counted as control bytes.
  for (const char c : run.result.out)
    EXPECT_FALSE((c >= 0 && c < 0x20 && c != '\n') || c == 0x7f)
        << "control byte " << static_cast<int>(c) << " on the console";
}

TEST(CompleteRun, ConsoleLinesInOrder) {
  seeded_run run(fixture_items());
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.err, inner_note(11));
  // 250/501 and 500/501 as "%9.4lf".
  EXPECT_EQ(run.result.out, std::string(fixture_batch_echo) + "  250    0.4990\n" +
                                "  500    0.9980\n" + console_tail);
}

TEST(CompleteRun, ProgressLineEvery250Realizations) {
  auto items = fixture_items();
  // Item 5 is the number of realizations. With 1000 of them the last one falls on a progress step,
  // and the fraction ends at 1.0000.
  items[4] = "1000";
  seeded_run run(items);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  std::string echo = fixture_batch_echo;
  // Both texts are 11 characters long, since the count is right-aligned. If the fixture's echo
  // lost this phrase, find would give npos and replace would throw instead of comparing the wrong
  // text.
  echo.replace(echo.find("  501 outer"), 11, " 1000 outer");
  EXPECT_EQ(run.result.out, echo +
                                "  250    0.2500\n  500    0.5000\n  750    0.7500\n"
                                " 1000    1.0000\n" +
                                console_tail);
}

TEST(CompleteRun, InteractiveModeTakesTwoReturns) {
  // The two newlines answer the two prompts checked below, the first before the peaks are shown
  // and the second before the realizations start.
  seeded_run run(fixture_items(), "12345", "0", "\n\n");
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_THAT(run.result.out, HasSubstr("\n Non-batch Mode\n"));
  EXPECT_THAT(run.result.out, HasSubstr("\n \nReturn to Continue: \n Yearly Peak"));
  // The returns come from the run's input and are not echoed, so the first progress line stands on
  // the same line as the second prompt.
  EXPECT_THAT(run.result.out, HasSubstr("1000.000\n\n\n \nReturn to continue ...   250"));
  EXPECT_THAT(run.result.out, ::testing::EndsWith(console_tail));
}

TEST(CompleteRun, DoseRiskFile) {
  seeded_run run(fixture_items());
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::string text = run.dir.read("dose.txt");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const auto lines = lines_of(text);
  // A heading and 1000 rows, whatever the number of realizations, which is 501 here. Row i is
  // therefore lines[i], with no offset.
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[0], "dose, risk, probability");
  // Exponents have three digits on every platform the test passes on. Two numbers of 13 characters
  // with a blank after each take 28 characters, so the probability is the nine-character field
  // from position 28.
  const std::regex field(R"(\d\.\d{6}e[+-]\d{3} \d\.\d{6}e[+-]\d{3}  0\.\d{6})");
  double last_dose = 0.0, last_risk = 0.0;
  for (int i = 1; i <= 1000; ++i) {
    const std::string& line = lines[i];
    ASSERT_TRUE(std::regex_match(line, field)) << i << ": " << line;
    // Row i stands for the probability i / 1001, which keeps 0 and 1 out of the table: the first
    // row has 0.000999 and the last 0.999001.
    EXPECT_EQ(line.substr(28), fixed("%9.6f", i / 1001.0));
    const auto v = numbers_of(line);
    EXPECT_GE(v[0], 0.1);
    EXPECT_LE(v[0], 1000.0);
    // Rows are sorted by dose. Equal neighbours are allowed, because two doses may print alike.
    // The start values of 0 let the first row pass this check.
    EXPECT_GE(v[0], last_dose);
    EXPECT_GE(v[1], last_risk);  // positive slope
    last_dose = v[0];
    last_risk = v[1];
  }
  EXPECT_EQ(lines[1].substr(28), " 0.000999");
  EXPECT_EQ(lines[1000].substr(28), " 0.999001");
}

TEST(CompleteRun, PercentileFile) {
  seeded_run run(fixture_items());
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const auto lines = lines_of(run.dir.read("pct.txt"));
  // No heading here: lines[g] holds the probability (g + 1) / 1000 and its complement, followed by
  // six values.
  ASSERT_EQ(lines.size(), 999u);
  const std::regex field(R"( +\d\.\d{5} +\d\.\d{5}(  \d\.\d{4}e[+-]\d{3}){6})");
  EXPECT_EQ(lines[0].substr(0, 21), "   0.00100    0.99900");
  EXPECT_EQ(lines[998].substr(0, 21), "   0.99900    0.00100");
  std::vector<double> previous;
  for (std::size_t g = 0; g < lines.size(); ++g) {
    ASSERT_TRUE(std::regex_match(lines[g], field)) << g + 1 << ": " << lines[g];
    // The two probabilities take 10 and 11 characters, which makes 21. A value takes 13: two
    // blanks and the 11 characters of a number such as 1.5866e-001.
    EXPECT_EQ(lines[g].size(), 21u + 6 * 13);
    const auto v = numbers_of(lines[g]);
    if (!previous.empty()) {
      EXPECT_GT(v[0], previous[0]);
      EXPECT_LT(v[1], previous[1]);
      // The values may repeat from line to line: 999 lines are drawn from fewer than 501 sorted
      // columns, so neighbouring lines often show the same one. The probabilities in the first two
      // columns must change strictly.
      for (int k = 2; k < 8; ++k) EXPECT_GE(v[k], previous[k]) << g + 1 << " " << k;
    }
    previous = v;
  }
}

TEST(CompleteRun, Report) {
  seeded_run run(fixture_items());
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::string text = run.dir.read("report.txt");
  ASSERT_FALSE(text.empty());
  // The report ends without a newline, unlike the dose-risk file; lines_of still returns its last
  // line, the Mean row.
  EXPECT_NE(text.back(), '\n');
  const auto lines = lines_of(text);
  ASSERT_EQ(lines.size(), 74u);
  EXPECT_EQ(lines[0], "Summary Statistics");
  EXPECT_EQ(lines[1], std::string(57, '-'));
  // One pattern serves both time lines. The blanks after the labels differ by one, because
  // "Finishing" is one letter longer than "Starting", and the times start in the same column.
  const std::regex time_line(
      R"(( Starting Time: {15}| Finishing Time: {14})[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d \d{4})");
  EXPECT_TRUE(std::regex_match(lines[2], time_line)) << lines[2];
  EXPECT_TRUE(std::regex_match(lines[3], time_line)) << lines[3];
  EXPECT_TRUE(std::regex_match(
      lines[4], std::regex(R"( Computation Time \(minutes\):  +\d+\.\d\d)")));
  EXPECT_EQ(lines[4].size(), 40u);
  EXPECT_TRUE(
      std::regex_match(lines[5], std::regex(R"( Random Number Seed: {10} *\d+)")));
  EXPECT_EQ(lines[5].size(), 40u);
  EXPECT_EQ(lines[6], " Realizations:                       501");
  EXPECT_EQ(lines[7], " Simulations:                         11");
  // The product of the two counts above, 501 * 11 = 5511.
  EXPECT_EQ(lines[8], " Total Number of Monte Carlo Simulations:  5511");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], " Sorted Peak Concentrations");
  EXPECT_EQ(lines[12], " " + std::string(49, '-'));
  // The 36 peaks stand three to a line in ascending order, which takes the twelve lines from
  // lines[13] to lines[24].
  EXPECT_EQ(lines[13], "    1    1.200        2    1.600        3    2.100");
  EXPECT_EQ(lines[24], "   34   36.000       35   38.200       36   41.500");
  EXPECT_EQ(lines[25], "");
  EXPECT_EQ(lines[26], " Sample mean, var:       16.944   128.378");
  EXPECT_EQ(lines[27], " Minimum allowed con.     0.100");
  EXPECT_EQ(lines[28], " Maximum allowed con.  1000.000");
  EXPECT_EQ(lines[29], "");
  EXPECT_EQ(lines[30], std::string(40, ' ') + "PDFv");
  EXPECT_EQ(
      lines[31],
      "  PDFu       0.050       0.250       0.500       0.750       0.950      Mean");
  EXPECT_EQ(lines[32], "  " + std::string(77, '-'));

  // Each table row picks column (i * 501) / 40 of the sorted rows, which the
  // percentile file shows too (its line g shows column lround(501 g / 1000)).
  const auto pct_lines = lines_of(run.dir.read("pct.txt"));
  // Sorted column to the numbers of a percentile line that shows it. Where several lines show the
  // same column, the last one read remains.
  std::map<int, std::vector<double>> column_values;
  for (int g = 1; g <= 999; ++g) {
    const double x = 501 * (g / 1000.0);
    // Rounds to the nearest column, with an exact half going down: g = 1 gives 0.501 and column 1,
    // g = 500 gives 250.5 and column 250, g = 999 gives 500.499 and column 500. Column 501 is not
    // reached.
    const int index = static_cast<int>(std::floor(x)) + (x > std::floor(x) + 0.5 ? 1 : 0);
    column_values[index] = numbers_of(pct_lines[g - 1]);
  }
  const std::regex row(R"( +0\.\d{3} ( {3}\d\.\d\de[+-]\d{3}){6})");
  for (int i = 1; i <= 39; ++i) {
    const std::string& line = lines[32 + i];
    ASSERT_TRUE(std::regex_match(line, row)) << line;
    EXPECT_EQ(line.substr(0, 8), fixed("%7.3f ", i / 40.0));
    const auto v = numbers_of(line);
    // Integer division drops the fraction: i = 1 gives 501 / 40 = 12 and i = 39 gives 19539 / 40 =
    // 488. A column that no percentile line showed would make at() throw.
    const auto& file = column_values.at((i * 501) / 40);
    // A report row starts with one probability and a percentile line with two, hence k against k +
    // 1. Three printed digits are off by up to 0.5 percent and the file's five by up to 0.005
    // percent more, which the 0.6 percent covers.
    for (int k = 1; k <= 6; ++k)
      EXPECT_NEAR(v[k], file[k + 1], 0.006 * file[k + 1]) << line;
  }
  EXPECT_EQ(lines[33].substr(0, 8), "  0.025 ");
  EXPECT_EQ(lines[71].substr(0, 8), "  0.975 ");
  EXPECT_EQ(lines[72], "");

  // The Mean row: the mean of each row over the realizations. The percentile
  // file shows every column but the last (the largest realization mean, at
  // most 1), so its mean of row 6 is within (1 - mean) / 501 of the report's.
  ASSERT_TRUE(
      std::regex_match(lines[73], std::regex(R"(  Mean  ( {3}\d\.\d\de[+-]\d{3}){6})")))
      << lines[73];
  double sum = 0.0;
  // values[7] is the last of the six values, after the two probabilities.
  for (const auto& [index, values] : column_values) sum += values[7];
  // The division by 500 below relies on this: columns 1 to 500 must each be present once, or the
  // sum would not be their total.
  EXPECT_EQ(column_values.size(), 500u);
  const double file_mean = sum / 500.0;
  // Cutting the first seven characters removes the word Mean, which would otherwise take index 0
  // as a zero. Index 5 is then the sixth value.
  const double report_mean = numbers_of(lines[73].substr(7))[5];
  // The first term allows for the rounding of the report's three digits, the second for the column
  // that the percentile file leaves out.
  EXPECT_LE(std::abs(report_mean - file_mean),
            0.005 * report_mean + (1.0 - file_mean) / 501.0);
}

TEST(CompleteRun, ConstantRiskGivesConstantFiles) {
  // Slope 0 and exact parameters: every risk of every realization is
  // P(Z <= -1) = 0.158655..., so every value written is that one.
  auto items = fixture_items();
  // The intercept is -1 and items[8] is the slope; items[7] and items[9] are their standard
  // errors. With a slope of 0 the drawn concentrations no longer matter, though they still vary.
  items[6] = "-1.0";
  items[7] = "0";
  items[8] = "0";
  items[9] = "0";
  seeded_run run(items);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  for (const auto& line : lines_of(run.dir.read("pct.txt")))
    EXPECT_EQ(line.substr(21),
              "  1.5866e-001  1.5866e-001  1.5866e-001  1.5866e-001"
              "  1.5866e-001  1.5866e-001");
  const auto report = lines_of(run.dir.read("report.txt"));
  // The 39 table rows. The first eight characters hold the row's probability, the one part that
  // differs between them.
  for (int i = 33; i <= 71; ++i)
    EXPECT_EQ(report[i].substr(8),
              "   1.59e-001   1.59e-001   1.59e-001   1.59e-001   1.59e-001"
              "   1.59e-001");
  EXPECT_EQ(report[73],
            "  Mean     1.59e-001   1.59e-001   1.59e-001   1.59e-001   1.59e-001"
            "   1.59e-001");
}

TEST(CompleteRun, SameSeedSameFilesOtherSeedOtherFiles) {
  seeded_run a(fixture_items(), "777"), b(fixture_items(), "777"),
      c(fixture_items(), "778");
  ASSERT_EQ(a.result.status + b.result.status + c.result.status, 0);
  // Start, finish and computation times stand above the seed line and differ between runs of the
  // same seed, so the comparison begins at that line.
  auto table = [](const seeded_run& r) {
    const std::string text = r.dir.read("report.txt");
    return text.substr(text.find(" Random Number Seed"));
  };
  EXPECT_EQ(a.dir.read("dose.txt"), b.dir.read("dose.txt"));
  EXPECT_EQ(a.dir.read("pct.txt"), b.dir.read("pct.txt"));
  EXPECT_EQ(table(a), table(b));
  EXPECT_EQ(a.result.out, b.result.out);
  EXPECT_NE(a.dir.read("dose.txt"), c.dir.read("dose.txt"));
  EXPECT_NE(a.dir.read("pct.txt"), c.dir.read("pct.txt"));
  EXPECT_NE(table(a), table(c));
}

TEST(CompleteRun, NarrowReachableIntervalStillWorks) {
  auto items = fixture_items();
  // Items 12 and 13 are the lowest and highest allowed concentration.
  items[11] = "10.0";
  items[12] = "10.5";
  seeded_run run(items);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const auto lines = lines_of(run.dir.read("dose.txt"));
  ASSERT_EQ(lines.size(), 1001u);
  for (int i = 1; i <= 1000; ++i) {
    const double dose = numbers_of(lines[i])[0];
    // Doses are printed with six decimals in the mantissa, which show 10.0 and 10.5 exactly, so
    // rounding cannot carry a dose past either end. The margin is far below the last printed
    // digit.
    EXPECT_TRUE(dose >= 9.9999995 && dose <= 10.5000005) << lines[i];
  }
}

// Beyond the range of the record's distribution, or inside it but between
// two neighbouring concentrations (100 here: no table value gives it), the
// interval is refused before a single draw, and the message says which.
TEST(CompleteRun, IntervalThatTheRecordCannotReach) {
  // Part of each expected reason: alone when the interval lies outside the range, and followed by
  // the two neighbouring values when it lies inside but between them.
  const std::string range =
      "the peak record gives concentrations from 2.0116567621061843e-08 to "
      "180.83536075968658";
  struct Case {
    const char *lo, *hi;
    std::string why;
  };
  const Case cases[] = {
      {"5000", "6000", range},
      {"100", "100",
       "no draw of the generator maps into them: " + range +
           ", but the neighbouring table values 2147078660 and 2147078661, whose "
           "deviates lie 1/(2^31 - 1) = 4.7e-10 apart (the generator's resolution), "
           "give 99.999985274924 and 100.00001239516956, on either side of the "
           "interval"},
      // Exact bounds: a difference in the tenth digit shows.
      {"100.0000000001", "100.0000000002",
       "no draw of the generator maps into them: " + range +
           ", but the neighbouring table values 2147078660 and 2147078661, whose "
           "deviates lie 1/(2^31 - 1) = 4.7e-10 apart (the generator's resolution), "
           "give 99.999985274924 and 100.00001239516956, on either side of the "
           "interval"},
  };
  for (const Case& c : cases) {
    auto items = fixture_items();
    items[11] = c.lo;
    items[12] = c.hi;
    seeded_run run(items);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_THAT(run.result.err,
                HasSubstr(std::string("\nthe allowed concentrations ") + c.lo + " to " +
                          c.hi + " cannot be reached: " + c.why + "\n"));
    EXPECT_THAT(run.result.out, ::testing::Not(HasSubstr("Successful")));
    EXPECT_EQ(run.dir.read("dose.txt"), "");
  }
}

// Standard errors of 1e308 draw lines beyond the doubles; the message gives
// the drawn numbers in their shortest exact form, not 300 digits.
TEST(CompleteRun, ALineTooLargeToComputeWithIsNamedInShortNumbers) {
  auto items = fixture_items();
  // The largest double is about 1.798e308, so a standard error of 1e308 times a deviate of 1.8
  // already overflows.
  items[7] = "1e308";
  items[9] = "1e308";
  items[10] = "0";
  seeded_run run(items);
  EXPECT_EQ(run.result.status, 1);
  std::smatch m;
  // Searched for rather than matched, as the message need not be the whole of the error output.
  // \S+ also takes a word such as inf, which a drawn number may be here.
  const std::regex line(
      "\nrealization [0-9]+ drew the slope (\\S+) and the intercept (\\S+): the "
      "standard errors \\(input items 8 and 10\\) are too large to compute with\n");
  ASSERT_TRUE(std::regex_search(run.result.err, m, line)) << run.result.err;
  for (int k = 1; k <= 2; ++k) {
    // The longest a double gets in shortest form: a sign, 17 digits, a point and an exponent such
    // as e-308 make 24 characters.
    EXPECT_LE(m[k].length(), 24) << m[k];
    char* end = nullptr;
    // strtod needs text that ends in a null, and end points into it, so the copy must live until
    // the check below.
    const std::string text = m[k];
    std::strtod(text.c_str(), &end);
    EXPECT_EQ(*end, '\0') << text;
  }
  // At least one of the two numbers must have overflowed, or the message would blame a line that
  // can be computed with.
  EXPECT_FALSE(std::isfinite(std::strtod(m[1].str().c_str(), nullptr)) &&
               std::isfinite(std::strtod(m[2].str().c_str(), nullptr)));
}

TEST(CompleteRun, IntervalThatAResampleCannotReach) {
  // 33 small peaks and 3 large ones: a resample without any large peak has a
  // short tail that cannot reach 50 (one realization in about 23).
  auto items = fixture_items();
  // The 36 peaks are items[13] to items[48], the last three of them large. A resample misses those
  // three with probability (33/36)^36 = 0.044, so among 501 realizations about 22 are expected to.
  for (int i = 13; i < 49; ++i) items[i] = i < 46 ? "1.0" : "100.0";
  items[11] = "50";
  items[12] = "2000";
  seeded_run run(items);
  EXPECT_EQ(run.result.status, 1);
  EXPECT_THAT(run.result.err,
              HasSubstr("cannot be reached: the resample of realization "));
  // One realization that fails ends the run, and nothing is left behind from those that went well.
  EXPECT_FALSE(run.dir.exists("dose.txt"));
  EXPECT_FALSE(run.dir.exists("pct.txt"));
}

TEST(CompleteRun, UnwritableOutputEndsTheRunWithoutSuccess) {
  // Item numbers count from 1, as in the program's messages, hence the item - 1 below.
  const struct {
    int item;
    const char* message;
  } cases[] = {
      {2, "could not write the dose-risk file /dev/full"},
      {3, "could not write the percentile file /dev/full"},
      {4, "could not write the report file /dev/full"},
  };
  const std::string reason =
      "\nNo space left on device"
      "\nno output file was changed (written directly, as not a regular file: /dev/full)";
  for (const auto& c : cases) {
    auto items = fixture_items();
    // /dev/full can be opened but refuses what is written with "No space left on device", so this
    // tests a failing write and not a failing open.
    items[c.item - 1] = "/dev/full";
    seeded_run run(items);
    EXPECT_EQ(run.result.status, 1) << c.message;
    EXPECT_EQ(run.result.err, inner_note(11) + fatal_text(c.message + reason));
    // The two outputs that could have been written must be missing as well: a run leaves its files
    // together or not at all.
    EXPECT_FALSE(run.dir.exists("dose.txt") || run.dir.exists("pct.txt") ||
                 run.dir.exists("report.txt"));
    EXPECT_THAT(run.result.out, ::testing::Not(HasSubstr("Successful Completion")));
  }
}

TEST(CommandLine, OptionsAndTheirFailures) {
  scratch_dir dir;
  dir.write("in.txt", input_text(fixture_items()));
  const run_result help = run_peakrisk(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, ::testing::StartsWith("Usage: peakrisk [options] INPUT BATCH\n"));
  EXPECT_EQ(run_peakrisk(dir, {"-h"}).out, help.out);
  const run_result version = run_peakrisk(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out,
              ::testing::MatchesRegex("peakrisk [0-9]+\\.[0-9]+\\.[0-9]+\n"));
  EXPECT_EQ(run_peakrisk(dir, {"-V"}).out, version.out);

  // What went wrong follows the usage lines; a value that does not fit its
  // option is named on its own.
  const std::string usage =
      "Command Line Failure\nusage: peakrisk [options] INPUT BATCH\npeakrisk --help for "
      "more\n";
  // Both spellings of an option count as the same one when it is given twice, and an unknown
  // option is named without its value. Of the seeds refused for their size, 9223372036854775808 is
  // 2^63, too large for a signed 64-bit number and still quoted in full; the other two lie one
  // beyond either end of the range.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } failures[] = {
      {{"--seed"}, usage + "--seed needs a whole number"},
      {{"--threads"}, usage + "--threads needs a whole number from 0 to 1024"},
      {{"--json"}, usage + "--json needs a file name"},
      {{"--seed-from-report"},
       usage + "--seed-from-report needs the name of a report file"},
      {{"in.txt", "1", "--seed", "5"},
       usage + "options go before INPUT: --seed follows it"},
      {{"in.txt", "1", "--html"}, usage + "options go before INPUT: --html follows it"},
      {{"in.txt", "1", "--seed=5"},
       usage + "options go before INPUT: --seed=5 follows it"},
      {{"--fast", "in.txt", "1"}, usage + "unknown option --fast"},
      {{"--fast=1", "in.txt", "1"}, usage + "unknown option --fast"},
      {{"-x", "in.txt", "1"}, usage + "unknown option -x"},
      {{"--seed\x1b[2J", "in.txt", "1"}, usage + "unknown option --seed\\x1b[2J"},
      {{"--seed", "3", "--seed", "4", "in.txt", "1"}, usage + "--seed given twice"},
      {{"--seed=3", "--seed", "3", "in.txt", "1"}, usage + "--seed given twice"},
      {{"--html", "a", "--html=b", "in.txt", "1"}, usage + "--html given twice"},
      {{"--full-sort", "--full-sort", "in.txt", "1"}, usage + "--full-sort given twice"},
      {{"--full-sort=yes", "in.txt", "1"}, usage + "--full-sort takes no value"},
      {{"--seed", "12x", "in.txt", "1"}, "the value of --seed must be a whole number"},
      {{"--seed=", "in.txt", "1"}, "the value of --seed must be a whole number"},
      {{"--seed", "9223372036854775808", "in.txt", "1"},
       "--seed must be a whole number from -2^60 to 2^60 (-1152921504606846976 to "
       "1152921504606846976), not 9223372036854775808"},
      {{"--seed=1152921504606846977", "in.txt", "1"},
       "--seed must be a whole number from -2^60 to 2^60 (-1152921504606846976 to "
       "1152921504606846976), not 1152921504606846977"},
      {{"--seed", "-1152921504606846977", "in.txt", "1"},
       "--seed must be a whole number from -2^60 to 2^60 (-1152921504606846976 to "
       "1152921504606846976), not -1152921504606846977"},
      {{"--threads=1025", "in.txt", "1"},
       "--threads must be a whole number from 0 to 1024, not 1025"},
      {{"--realizations", "", "in.txt", "1"}, "the file name of --realizations is empty"},
  };
  for (const auto& c : failures) {
    const run_result r = run_peakrisk(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err, fatal_text(c.message)) << c.args[0];
    EXPECT_EQ(r.out, "");
  }
  // The commands above share this directory, so a single check shows that none of them went on to
  // write the dose-risk file.
  EXPECT_FALSE(dir.exists("dose.txt"));
}

// Seeds on both sides of every boundary of the seed rule give runs of their
// own: 0, -1 and 2^31 to 2^32 - 1 no longer fall onto the run of 1, nor 2^32
// + 1 onto it or 2^32 + 2 onto that of 2.
TEST(CommandLine, SeedsAcrossTheRangeGiveRunsOfTheirOwn) {
  // The ends of the range and the neighbours of 2^31 and 2^32 on both sides of zero where they
  // matter. 4294967297 and 4294967298 have the low 32 bits of 1 and 2, so a seed cut to 32 bits
  // would repeat those runs.
  const char* const seeds[] = {"-1152921504606846976",
                               "-2147483649",
                               "-2147483648",
                               "-1",
                               "0",
                               "1",
                               "2",
                               "2147483646",
                               "2147483647",
                               "2147483648",
                               "4294967295",
                               "4294967296",
                               "4294967297",
                               "4294967298",
                               "1152921504606846976"};
  std::map<std::string, std::string> runs;  // dose-risk file -> seed
  for (const char* seed : seeds) {
    seeded_run run(fixture_items(), seed);
    ASSERT_EQ(run.result.status, 0) << seed << run.result.err;
    // The whole file is the key, so emplace refuses a run whose dose-risk file came up before, and
    // at then points to the seed that gave it first.
    const auto [at, fresh] = runs.emplace(run.dir.read("dose.txt"), seed);
    EXPECT_TRUE(fresh) << "--seed " << seed << " repeats the run of --seed "
                       << at->second;
  }
}

// Every option with a value takes it after "=" as well; the ends of the
// range of seeds are seeds.
TEST(CommandLine, OptionValuesAfterAnEqualsSign) {
  const struct {
    std::vector<std::string> spaced, joined;
  } cases[] = {
      {{"--seed", "77", "--threads", "2", "--html", "a.html", "--json", "a.json",
        "--realizations", "a.csv"},
       {"--seed=77", "--threads=2", "--html=a.html", "--json=a.json",
        "--realizations=a.csv"}},
      {{"--seed", "1152921504606846976"}, {"--seed=1152921504606846976"}},
      {{"--seed", "-1152921504606846976"}, {"--seed=-1152921504606846976"}},
  };
  for (const auto& c : cases) {
    std::string files[2];
    for (int way = 0; way < 2; ++way) {
      // A new directory for each spelling, so that files left by the first run cannot stand in for
      // those of the second.
      scratch_dir dir;
      dir.write("in.txt", input_text(fixture_items()));
      auto args = way == 0 ? c.spaced : c.joined;
      args.insert(args.end(), {"in.txt", "1"});
      const run_result r = run_peakrisk(dir, args);
      ASSERT_EQ(r.status, 0) << r.err;
      // The report is taken from its seed line on, because the times above it differ between two
      // runs.
      files[way] = dir.read("dose.txt") + dir.read("pct.txt") +
                   from_seed_line(dir.read("report.txt"));
      // The first case alone has more than one option and asks for the HTML and realizations
      // files; the others, with two words each, do not write them.
      if (c.spaced.size() > 2)
        files[way] += html_without_session(dir.read("a.html")) + dir.read("a.csv");
    }
    EXPECT_EQ(files[1], files[0]) << c.joined[0];
  }
}

}  // namespace
