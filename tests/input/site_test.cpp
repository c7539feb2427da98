// The site file's reader in-process: what it refuses, each by its place and
// key in the file's own words, where a person's mistake would otherwise read
// as a parser's; and what it accepts.
#include "peakrisk/input/site.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peakrisk/engine/outputs.hpp"

namespace {

using namespace peakrisk;

const char* const good =
    "title = \"Test\"\n"                                                      // 1
    "[record]\n"                                                              // 2
    "peaks = [12.0, 15.5, 9.8, 20.1, 11.4, 13.3, 17.9, 8.6, 10.2, 14.7]\n"    // 3
    "years = [2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010]\n"  // 4
    "[dose_response]\n"                                                       // 5
    "intercept = -5.8\n"                                                      // 6
    "intercept_se = 0.6\n"                                                    // 7
    "slope = 2.1\n"                                                           // 8
    "slope_se = 0.35\n"                                                       // 9
    "correlation = -0.85\n"                                                   // 10
    "[allowed]\n"                                                             // 11
    "minimum = 1.0\n"                                                         // 12
    "maximum = 400.0\n"                                                       // 13
    "[run]\n"                                                                 // 14
    "realizations = 501\n"                                                    // 15
    "simulations = 11\n";                                                     // 16

// The name "s.toml" given here is the prefix of every expected message.
outcome<site_file> read(const std::string& text) {
  std::vector<std::string> keys;
  for (const output_row& row : output_table) keys.push_back(row.key);
  return read_site(text, "s.toml", keys);
}

// Edits a fresh copy, so cases do not affect one another. Only the first occurrence changes, so
// from must be long enough to pick out its line. When from is absent the check fails, and replace
// then throws out_of_range at npos.
std::string with(const std::string& from, const std::string& to) {
  std::string t = good;
  const std::size_t at = t.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return t.replace(at, from.size(), to);
}

TEST(SiteReader, ReadsAGoodFileWithOneByteOrderMark) {
  // The three bytes EF BB BF are the byte-order mark in UTF-8; both texts must give the same
  // values.
  for (const std::string& text :
       {std::string(good), "\xEF\xBB\xBF" + std::string(good)}) {
    const outcome<site_file> s = read(text);
    // Stops the test here on a refusal, before s is dereferenced below.
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(s->peaks.size(), 10u);
    EXPECT_EQ(s->years.back(), 2010);
    EXPECT_EQ(s->setup.n_outer, 501);
  }
}

TEST(SiteReader, RefusesWhatAPersonGetsWrongInTheirOwnWords) {
  // Places are line:column, counted from 1. The fifth year is at column 34: "years = [" takes 9
  // characters, the first year starts at column 10, and each year with its comma and space takes
  // 6, so 10 + 4 * 6 = 34. A key given twice is placed at its second value: the inserted line is
  // 9, and "slope = " takes 8 characters, giving 9:9.
  const struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + std::string(good),
       "s.toml:1:1: the file begins with two byte-order marks; TOML allows one"},
      {"a key given twice", with("slope = 2.1\n", "slope = 2.1\nslope = 2.2\n"),
       "s.toml:9:9: \"slope\" is given twice; TOML allows each key once"},
      {"a table given twice", std::string(good) + "[run]\nseed = 3\n",
       "s.toml:17:1: [run] is given twice; TOML allows each table once"},
      {"a number beyond a double", with("maximum = 400.0", "maximum = 1.8e308"),
       "s.toml:13:11: 1.8e308 is beyond the range of a double (whose largest is about "
       "1.7977e308)"},
      {"a number with its unit", with("maximum = 400.0", "maximum = \"400 ppb\""),
       "s.toml:13:11: [allowed] maximum must be a number, not a string \"400 ppb\": give "
       "the number alone, without quotes (the units go in units = \"...\")"},
      {"a number in quotes", with("maximum = 400.0", "maximum = \"400\""),
       "s.toml:13:11: [allowed] maximum must be a number, not a string \"400\": write "
       "the "
       "number without quotes"},
      {"a key with a zero-width space",
       with("intercept =", "\"intercept\xE2\x80\x8B\" ="),
       "s.toml:6:1: unknown key \"intercept\\u200B\" in [dose_response]; did you mean "
       "\"intercept\"?"},
      {"a year given twice", with("2004, 2005", "2004, 2002"),
       "s.toml:4:34: [record] years: year 5, 2002, is given twice: year 2 (line 4, "
       "column "
       "16) is 2002 too; a record holds one peak per year"},
  };
  // A text that is accepted ends the test, since it has no error to read, whereas a wrong message
  // is recorded and the remaining cases still run.
  for (const auto& c : cases) {
    const outcome<site_file> s = read(c.text);
    ASSERT_FALSE(s) << c.what;
    // Compares the whole message, so any change to the reader's wording or to a reported place
    // must be made in the table too.
    EXPECT_EQ(s.error().message, c.message) << c.what;
  }
}

}  // namespace
