#include "peakrisk/writers/format.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(ExponentField, AtLeastThreeExponentDigits) {
  struct field_case {
    double x;
    int width, precision;
    const char* want;
  };
  const double inf = std::numeric_limits<double>::infinity();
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
  // Any width pads; a precision too long for the field's buffer is cut, not
  // overrun.
  EXPECT_EQ(peakrisk::format_exponent(0.5, 300, 2), std::string(291, ' ') + "5.00e-001");
  EXPECT_LE(peakrisk::format_exponent(1.0 / 3.0, 0, 200).size(), 65u);
}

// The field is the C library's "%.*e" with the exponent widened, character
// for character: on exact decimal ties (which round to even), on values
// whose rounding carries, and on random doubles of every magnitude, for the
// precisions the files use and more.
TEST(ExponentField, CharactersOfTheCLibrarysConversion) {
  auto reference = [](double x, int width, int precision) {
    char raw[64];
    std::snprintf(raw, sizeof raw, "%.*e", precision, x);
    std::string text = raw;
    const std::size_t e = text.find('e');
    std::string digits = text.substr(e + 2);
    while (digits.size() > 3 && digits[0] == '0') digits.erase(0, 1);
    while (digits.size() < 3) digits.insert(0, "0");
    text = text.substr(0, e + 2) + digits;
    return std::string(width > static_cast<int>(text.size()) ? width - text.size() : 0,
                       ' ') +
           text;
  };
  std::vector<double> values = {0.125,     0.375, 2.5,   3.5,     1.0625,
                                9.5,       99.5,  0.5,   1.25e-5, 6.103515625e-05,
                                9.9999995, 1e23,  5e-324};
  std::mt19937_64 gen(3);
  for (int i = 0; i < 200000; ++i) {
    double x;
    const std::uint64_t bits = gen() & ~(std::uint64_t{1} << 63);
    std::memcpy(&x, &bits, sizeof x);
    if (std::isfinite(x)) values.push_back(i % 2 == 0 ? x : -x);
    values.push_back(
        std::ldexp(static_cast<double>(gen() % 100000), -static_cast<int>(gen() % 40)));
  }
  for (const double x : values)
    for (const int precision : {0, 1, 2, 4, 6, 9, 17}) {
      const int width = precision + 6;
      ASSERT_EQ(peakrisk::format_exponent(x, width, precision),
                reference(x, width, precision))
          << std::hexfloat << x << " precision " << precision;
    }
}

// The fixed-point fields likewise are printf's "%*.*f" character for
// character, ties and carries included, non-finite values too.
TEST(FixedField, CharactersOfTheCLibrarysConversion) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                0.0000050,
                                0.0000150,
                                2.5e-6,
                                0.999999,
                                0.9999995,
                                1e300,
                                -12.5,
                                std::numeric_limits<double>::infinity(),
                                std::nan("")};
  for (int i = 1; i <= 1001; ++i) values.push_back(i / 1001.0);
  for (int g = 1; g <= 999; ++g) values.push_back(1.0 - g / 1000.0);
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> unit(-1e6, 1e6);
  for (int i = 0; i < 100000; ++i)
    values.push_back(unit(gen) / static_cast<double>(1 + i % 1000));
  for (const double x : values)
    for (const int decimals : {0, 2, 5, 6, 12}) {
      std::string text;
      peakrisk::append_fixed(text, x, 10, decimals);
      char want[512];
      std::snprintf(want, sizeof want, "%10.*f", decimals, x);
      ASSERT_EQ(text, want) << std::hexfloat << x << " decimals " << decimals;
    }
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
    EXPECT_EQ(std::strtod(peakrisk::shortest_text(c.x).c_str(), nullptr), c.x);
    EXPECT_EQ(peakrisk::scientific_text(c.x, 2), c.two_digits) << c.x;
  }
  EXPECT_EQ(peakrisk::scientific_text(0.000123456, 3), "1.23e-4");
  EXPECT_EQ(peakrisk::shortest_exponent_text(1e-4), "1e-04");
  EXPECT_EQ(peakrisk::shortest_exponent_text(2.5e-5), "2.5e-05");
  EXPECT_EQ(peakrisk::shortest_exponent_text(0.05), "5e-02");
  EXPECT_EQ(peakrisk::shortest_exponent_text(1234.5), "1.2345e+03");
  EXPECT_EQ(peakrisk::shortest_exponent_text(1e300), "1e+300");
  EXPECT_EQ(peakrisk::fixed_text(12.25, 1), "12.2");  // a tie goes to even
  EXPECT_EQ(peakrisk::fixed_text(-0.04, 1), "-0.0");
  EXPECT_EQ(peakrisk::fixed_text(1e20, 0), "100000000000000000000");
}

#if defined(PEAKRISK_PORTABLE_FORMAT) && defined(__cpp_lib_to_chars)
// Built with the conversions of printf and strtod forced, the shortest texts
// (either form, and the exponent form alone) are still the C++ library's,
// character for character: on the powers of
// two (whose interval of reading back is wider above), the smallest and
// largest doubles, values whose fixed and exponent forms are equally long,
// and random doubles of every magnitude.
TEST(Format, PortableShortestTextIsTheLibrarys) {
  std::vector<double> values = {5e-324,
                                2.2250738585072009e-308,
                                1.7976931348623157e308,
                                1e21,
                                1e22,
                                123456789012345680000.0,
                                1e-5,
                                1e-4,
                                1e-3,
                                0.001234,
                                12345.0,
                                100000.0,
                                1e15,
                                1e16,
                                9.5367431640625e-07};
  for (int k = -1074; k <= 1023; ++k) values.push_back(std::ldexp(1.0, k));
  std::mt19937_64 gen(11);
  for (int i = 0; i < 50000; ++i) {
    double x;
    const std::uint64_t bits = gen();
    std::memcpy(&x, &bits, sizeof x);
    if (std::isfinite(x)) values.push_back(x);
    values.push_back(static_cast<double>(gen() % 1000000) / 1000.0);
  }
  values.push_back(0.0);
  for (const double x : values) {
    char want[64];
    char* end = std::to_chars(want, want + sizeof want, x).ptr;
    ASSERT_EQ(peakrisk::shortest_text(x), std::string(want, end)) << std::hexfloat << x;
    end = std::to_chars(want, want + sizeof want, x, std::chars_format::scientific).ptr;
    ASSERT_EQ(peakrisk::shortest_exponent_text(x), std::string(want, end))
        << std::hexfloat << x;
  }
}
#endif

}  // namespace
