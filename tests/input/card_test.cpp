/*
 * Checks that parse_batch_flag skips leading blanks, takes an optional sign and digits, stops at
 * anything else, gives 0 without digits and caps at 2147483647.
 */
#include "peakrisk/input/card.hpp"

#include <gtest/gtest.h>

namespace {

TEST(BatchFlag, ConvertsLikeADecimalPrefix) {
  struct flag_case {
    const char* text;
    std::int32_t want;
  };
  const flag_case cases[] = {
      {"0", 0},    {"1", 1},   {"-2", -2}, {" 7", 7},
      {"\t+3", 3}, {"", 0},    {"yes", 0}, {"12abc", 12},
      {"-", 0},    {"0x5", 0}, {"- 4", 0}, {"99999999999999999999", 2147483647},
  };
  for (const auto& c : cases)
    EXPECT_EQ(peakrisk::parse_batch_flag(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
