/*
 * Checks the texts that numbers take in the outputs, with tables of values and expected strings.
 * The first test covers the padded exponent form; the second covers the shortest,
 * significant-digit and fixed forms, and reads the shortest text back as a number.
 */
#include "peakrisk/driver/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

TEST(ExponentField, AtLeastThreeExponentDigits) {
  struct field_case {
    double x;
    int width, precision;
    const char* want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The width is a minimum: -1.23e-003 keeps its ten characters in a field of 8, while inf and nan
  // are padded on the left.
  const field_case cases[] = {
      {1000.0, 12, 6, "1.000000e+003"},
      {0.05, 12, 6, "5.000000e-002"},
      {-1000.0, 12, 6, "-1.000000e+003"},
      {0.0, 12, 6, "0.000000e+000"},
      {-0.0, 12, 6, "-0.000000e+000"},
      {9.9999999e5, 12, 6, "1.000000e+006"},  // rounding carries into the exponent
      {1e-300, 12, 6, "1.000000e-300"},
      {1.5e300, 12, 6, "1.500000e+300"},
      {std::numeric_limits<double>::max(), 12, 6, "1.797693e+308"},
      {4.9406564584124654e-324, 12, 6, "4.940656e-324"},  // smallest subnormal
      {2.2250738585072009e-308, 12, 6, "2.225074e-308"},  // largest subnormal
      {12345.678, 10, 4, "1.2346e+004"},
      {0.00123, 8, 2, "1.23e-003"},
      {-0.00123, 8, 2, "-1.23e-003"},
      {inf, 12, 6, "         inf"},
      {-inf, 10, 4, "      -inf"},
      {std::nan(""), 8, 2, "     nan"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(peakrisk::format_exponent(c.x, c.width, c.precision), c.want) << c.x;
}

TEST(Format, NumberTextsOfTheFurtherOutputs) {
  const struct {
    double x;
    const char* shortest;
    const char* two_digits;
  } cases[] = {
      {0.1, "0.1", "1.0e-1"},
      {0.0704, "0.0704", "7.0e-2"},
      {2.5e-05, "2.5e-05", "2.5e-5"},
      {-3e-10, "-3e-10", "-3.0e-10"},
      {1234.5, "1234.5", "1.2e3"},
      {0.0, "0", "0.0e0"},
      {0.29, "0.29", "2.9e-1"},
      {0.99999, "0.99999", "1.0e0"},  // rounding carries into the exponent
      {1e300, "1e+300", "1.0e300"},
      {0.1 + 0.2, "0.30000000000000004", "3.0e-1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(peakrisk::shortest_text(c.x), c.shortest);
    // The shortest text must still read back as the same double, which is why 0.1 + 0.2 needs
    // seventeen digits.
    EXPECT_EQ(std::strtod(peakrisk::shortest_text(c.x).c_str(), nullptr), c.x);
    EXPECT_EQ(peakrisk::scientific_text(c.x, 2), c.two_digits) << c.x;
  }
  // The count is of significant digits, so 3 gives 1.23, whereas fixed_text counts decimals.
  EXPECT_EQ(peakrisk::scientific_text(0.000123456, 3), "1.23e-4");
  EXPECT_EQ(peakrisk::fixed_text(12.25, 1), "12.2");  // a tie goes to even
  // The sign survives the rounding to zero.
  EXPECT_EQ(peakrisk::fixed_text(-0.04, 1), "-0.0");
  EXPECT_EQ(peakrisk::fixed_text(1e20, 0), "100000000000000000000");
}

}  // namespace
