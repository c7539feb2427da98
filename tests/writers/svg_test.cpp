// The scales of the report's charts: where values go, and the ticks a reader
// gets on linear, log and narrow log ranges.
#include "peakrisk/writers/svg.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace peakrisk;

// Ticks without a label are left out, so the tables below state just the texts a reader sees, in
// order.
std::vector<std::string> labels(const scale& s) {
  std::vector<std::string> found;
  for (const tick& t : ticks(s))
    if (!t.label.empty()) found.push_back(t.label);
  return found;
}

// The markup of a power of ten, its exponent raised and smaller. Negative exponents are passed
// with the minus sign U+2212, not a hyphen.
std::string power(const char* exponent) {
  return std::string("10<tspan dy=\"-0.45em\" font-size=\"0.75em\">") + exponent +
         "</tspan>";
}

// The log cases cover the changes of style. Up to about two decades get decimal labels at 1, 2 and
// 5 times a power of ten; 3 to 3e5 gets whole powers, the first inside the range being 10 and the
// last 1e5; twelve decades get every second power. From 40 to 42 no such step would fall inside,
// so even steps of 0.5 are wanted.
TEST(SvgScale, TicksAReaderCanRead) {
  const struct {
    const char* what;
    scale s;
    std::vector<std::string> want;
  } cases[] = {
      {"probability",
       {0.0, 1.0, false, 0, 100},
       {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      {"correlation", {-1.0, 1.0, false, 0, 100}, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
      {"counts",
       {10, 2000, true, 0, 100},
       {"10", "20", "50", "100", "200", "500", "1000", "2000"}},
      {"five decades: one style",
       {3, 3e5, true, 0, 100},
       {power("1"), power("2"), power("3"), power("4"), power("5")}},
      {"doses", {5, 400, true, 0, 100}, {"5", "10", "20", "50", "100", "200"}},
      {"risks",
       {1.3e-7, 0.4, true, 0, 100},
       {power("\u22126"), power("\u22125"), power("\u22124"), power("\u22123"),
        power("\u22122"), power("\u22121")}},
      {"twelve decades",
       {1e-12, 1.0, true, 0, 100},
       {power("\u221212"), power("\u221210"), power("\u22128"), power("\u22126"),
        power("\u22124"), power("\u22122"), power("0")}},
      {"small risks, decimal",
       {2.5e-4, 0.06, true, 0, 100},
       {"0.0005", "0.001", "0.002", "0.005", "0.01", "0.02", "0.05"}},
      {"under a decade",
       {40, 42, true, 0, 100},
       {"40.0", "40.5", "41.0", "41.5", "42.0"}},
      {"small risks, linear",
       {0.0012, 0.0031, false, 0, 100},
       {"0.0015", "0.0020", "0.0025", "0.0030"}},
  };
  for (const auto& c : cases) EXPECT_EQ(labels(c.s), c.want) << c.what;
}

// Whatever range a scale is given, its ticks are few and finite: no
// logarithm of 0 reaches a cast, and no step too small for the range's
// digits makes a long loop.
TEST(SvgScale, AnyRangeGivesFewFiniteTicks) {
  // The ranges stress the arithmetic: -big to big has a width that overflows to infinity, tiny to
  // 1e-323 spans neighbouring subnormals, and 1e10 to 1e10 + 1e-5 holds only about five steps
  // between doubles. Others are empty, reversed, infinite or NaN.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double big = std::numeric_limits<double>::max();
  const struct {
    double lo, hi;
  } ranges[] = {{0, 0},
                {0, 1},
                {tiny, tiny},
                {tiny, 1e-323},
                {tiny, 1},
                {tiny, big},
                {-big, big},
                {1, 1},
                {1e10, 1e10 + 1e-5},
                {1e300, 1e300 * (1 + 1e-15)},
                {0, inf},
                {-inf, inf},
                {nan, 1},
                {1, nan},
                {1, 0},
                {-1, -1e-300}};
  for (const auto& r : ranges)
    for (const bool log : {false, true}) {
      const std::vector<tick> got = ticks({r.lo, r.hi, log, 0, 100});
      // An upper bound only: a range that cannot be drawn may give no ticks at all, and then the
      // loop below checks nothing.
      EXPECT_LE(got.size(), 64u) << r.lo << " " << r.hi << " " << log;
      for (const tick& t : got)
        EXPECT_TRUE(std::isfinite(t.value)) << r.lo << " " << r.hi;
    }
}

TEST(SvgScale, DrawableRangeKeepsGoodRangesAndMendsOthers) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double lo, hi;
    bool log;
    // Where stated, the mended ends follow from the input: 40 to 40 widens by 5 percent each way
    // to 38 and 42, and on a log scale a lower end of 0, or one equal to the upper, becomes a
    // tenth of the upper, so 0 to 40 gives 4 to 40.
    double want_lo, want_hi;  // NaN: mended, checked for drawability only
  } cases[] = {
      {0.0, 1.0, false, 0.0, 1.0},
      {-1.0, 1.0, false, -1.0, 1.0},
      {1.3e-7, 0.4, true, 1.3e-7, 0.4},
      {tiny, 1e-300, true, tiny, 1e-300},
      {40.0, 40.0, false, 38.0, 42.0},
      {0.0, 0.0, false, -1e-290, 1e-290},
      {100.0, 100.0, true, 10.0, 100.0},
      {0.0, 40.0, true, 4.0, 40.0},
      {tiny, tiny, true, nan, nan},
      {tiny, 1.0, true, nan, nan},
      {0.0, 0.0, true, nan, nan},
      {nan, nan, true, nan, nan},
      {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), false,
       nan, nan},
  };
  for (const auto& c : cases) {
    // Copies, because drawable_range changes both ends in place and the messages still need the
    // originals.
    double lo = c.lo, hi = c.hi;
    drawable_range(&lo, &hi, c.log);
    if (!std::isnan(c.want_lo)) {
      // The tolerance is relative to the wanted value, so a wanted 0 must be met exactly.
      EXPECT_NEAR(lo, c.want_lo, std::fabs(c.want_lo) * 1e-12) << c.lo << " " << c.hi;
      EXPECT_NEAR(hi, c.want_hi, std::fabs(c.want_hi) * 1e-12) << c.lo << " " << c.hi;
    }
    // Also fails if either end is still NaN, since comparisons with NaN are false.
    EXPECT_LT(lo, hi) << c.lo << " " << c.hi;
    EXPECT_TRUE(std::isfinite(hi - lo)) << c.lo << " " << c.hi;
    if (c.log) {
      EXPECT_GT(lo, 0.0) << c.lo << " " << c.hi;
    }
    // Stricter than the test above: once mended, a range must yield at least one tick.
    EXPECT_FALSE(ticks({lo, hi, c.log, 0, 100}).empty()) << c.lo << " " << c.hi;
  }
}

TEST(SvgScale, ValuesOutsideTheRangeGoJustBeyondIt) {
  // Values beyond an end are held 2 percent of the axis length outside it: 200 long gives 4, so
  // 304 and 96; the log axis is 400 long and gives 8, so 408. However large the value, the
  // coordinate stays near the chart.
  const scale lin{0.0, 10.0, false, 100.0, 300.0};
  EXPECT_EQ(place(lin, 0.0), 100.0);
  EXPECT_EQ(place(lin, 5.0), 200.0);
  EXPECT_EQ(place(lin, 1e9), 304.0);
  EXPECT_EQ(place(lin, -1e9), 96.0);
  const scale log{1e-3, 1e1, true, 400.0, 0.0};  // upwards, as a y axis
  // 1e-1 is two of the four decades up, half of 400; a tolerance because logarithms round.
  EXPECT_NEAR(place(log, 1e-1), 200.0, 1e-12);
  EXPECT_EQ(place(log, 0.0), 408.0);  // no logarithm: below the axis
  EXPECT_EQ(place(log, -1.0), 408.0);
}

// Valid multi-byte characters pass unchanged. Bytes that are not UTF-8 become U+FFFD one by one,
// so the two bytes of a cut three-byte sequence give two of them; the bell is valid UTF-8 but not
// allowed in XML 1.0, and is replaced as well.
TEST(SvgText, EscapedForXmlAndAlwaysUtf8) {
  const struct {
    std::string text, want;
  } cases[] = {
      {"a<b&c>\"d'", "a&lt;b&amp;c&gt;&quot;d&#39;"},
      {"Schwefeldioxid_M\u00fcnchen_\u03a6", "Schwefeldioxid_M\u00fcnchen_\u03a6"},
      {"Latin-1 \xfc and \xff", "Latin-1 \uFFFD and \uFFFD"},
      {"cut \xe2\x82", "cut \uFFFD\uFFFD"},
      {"bell\x07", "bell\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_escaped(c.text), c.want) << c.text;
}

}  // namespace
