// Percentages as every text shows them: a share rounds to its text without
// claiming more than it is ("100" only for all, "0" only for none).
#include "peakrisk/run/text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using peakrisk::percent_text;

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

}  // namespace
