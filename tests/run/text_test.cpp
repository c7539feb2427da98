// Percentages as every text shows them: a share rounds to its text without
// claiming more than it is ("100" only for all, "0" only for none).
#include "peakrisk/run/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using peakrisk::percent_text;
using peakrisk::rounded_text;
using peakrisk::rounding;

TEST(PercentText, RoundsWithoutReachingTheEnds) {
  struct row {
    double share;
    const char* want;
  };
  const row rows[] = {
      {0.0, "0"},
      {1.0, "100"},
      {0.5, "50"},
      {0.123, "12"},
      {0.034, "3.4"},
      {0.0099, "0.99"},
      {0.00052, "0.052"},
      {1e-7, "0.000010"},
      {0.994, "99"},
      {0.995, "99.5"},
      {0.9996, "99.96"},
      {0.99999, "99.999"},
      // The lower 95 % bound of 1000 in 1000, (0.025)^(1/1000) = 0.996318...:
      // "100 to 100 %" would claim certainty.
      {std::pow(0.025, 1.0 / 1000.0), "99.6"},
      {4.9e-324, nullptr},  // the smallest share: written out, not cut
      // The decimals of the rounded value: not "1.00", not "10.0".
      {0.0099996, "1.0"},
      {0.0997, "10"},
      {0.000999, "0.10"},
  };
  for (const row& r : rows) {
    const std::string text = percent_text(r.share);
    if (r.want != nullptr) {
      EXPECT_EQ(text, r.want) << r.share;
    } else {
      EXPECT_EQ(text.rfind("0.000", 0), 0u) << text;
      EXPECT_NE(text.find_first_of("123456789"), std::string::npos) << text;
    }
  }
}

// An interval's ends rounded outward keep the decimals of the rule: near
// 100 % those that show the share below it, across 1 % and 10 % those of
// the value shown.
TEST(PercentText, IntervalEndsOutward) {
  const struct {
    double share;
    const char* down;
    const char* up;
  } rows[] = {
      {0.955, "95", "96"},          {std::pow(0.025, 1.0 / 1000.0), "99.6", "99.7"},
      {0.99993, "99.99", "99.993"},  // up to 100.00 would claim all
      {0.0993, "9.9", "10"},        {0.0997, "9.9", "10"},
      {0.0099996, "0.99", "1.0"},   {0.0032, "0.32", "0.32"},
      {0.02314, "2.3", "2.4"},      {1.0, "100", "100"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(percent_text(r.share, rounding::down), r.down) << r.share;
    EXPECT_EQ(percent_text(r.share, rounding::up), r.up) << r.share;
  }
}

// An interval's ends go outward: the text below or above the value, a unit
// of the last digit from the nearest where that lies on the wrong side, the
// carries and borrows across a power of ten included; a text that reads back
// as the value is the value.
TEST(RoundedText, OutwardEnds) {
  const struct {
    double x;
    int digits;
    bool fixed;
    const char* down;
    const char* up;
  } rows[] = {
      {0.123, 1, false, "1.2e-01", "1.3e-01"},
      {-0.123, 1, false, "-1.3e-01", "-1.2e-01"},
      {9.96e-3, 1, false, "9.9e-03", "1.0e-02"},  // up carries into the exponent
      {0.00999, 1, false, "9.9e-03", "1.0e-02"},  // down borrows from it
      {9.9999e99, 2, false, "9.99e+99", "1.00e+100"},
      {0.1, 1, false, "1.0e-01", "1.0e-01"},  // reads back: exactly 0.1
      {0.5, 0, false, "5e-01", "5e-01"},
      {0.994, 2, true, "0.99", "1.00"},
      {9.99, 1, true, "9.9", "10.0"},
      {99.9999999, 0, true, "99", "100"},  // 100 - 1 is 99, not 099
      {-0.003, 2, true, "-0.01", "0.00"},  // no "-0.00"
      {-0.0, 2, true, "0.00", "0.00"},
      {12.5, 0, true, "12", "13"},  // the nearest (a tie, to even) is one of them
      {1e-300, 2, false, "1.00e-300", "1.00e-300"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(rounded_text(r.x, r.digits, r.fixed, rounding::down), r.down) << r.x;
    EXPECT_EQ(rounded_text(r.x, r.digits, r.fixed, rounding::up), r.up) << r.x;
  }
  EXPECT_EQ(rounded_text(1.0 / 0.0, 2, true, rounding::up), "inf");
}

// On values of every magnitude: the lower text reads back at or below the
// value, the upper at or above it, the nearest is one of the two, and they
// are one unit of the last digit apart.
TEST(RoundedText, BracketTheValue) {
  std::vector<double> values;
  std::uint64_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double mantissa = static_cast<double>(state >> 11) / 9007199254740992.0;
    values.push_back((i % 2 ? -1.0 : 1.0) * mantissa *
                     std::pow(10.0, static_cast<int>(state % 40) - 20));
  }
  for (const double x : values)
    for (const bool fixed : {false, true})
      for (const int digits : {0, 1, 2, 4}) {
        const std::string lo = rounded_text(x, digits, fixed, rounding::down);
        const std::string hi = rounded_text(x, digits, fixed, rounding::up);
        const std::string near = rounded_text(x, digits, fixed, rounding::nearest);
        const double a = std::strtod(lo.c_str(), nullptr);
        const double b = std::strtod(hi.c_str(), nullptr);
        ASSERT_LE(a, x) << lo;
        ASSERT_GE(b, x) << hi;
        ASSERT_TRUE(near == lo || near == hi || std::strtod(near.c_str(), nullptr) == 0.0)
            << near << " " << lo << " " << hi;
        // One unit of the last digit apart (across a power of ten, of the
        // smaller in magnitude).
        const double smaller = std::min(std::fabs(a), std::fabs(b));
        const double unit =
            fixed ? std::pow(10.0, -digits)
                  : std::pow(10.0, std::floor(std::log10(smaller)) - digits);
        if (lo != hi) {
          ASSERT_NEAR(b - a, unit, unit * 1e-6 + std::fabs(b) * 1e-14) << lo << " " << hi;
        }
      }
}

}  // namespace
