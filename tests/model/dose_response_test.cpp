/*
 * Pins the slope and intercept draw to known digits, to the two normal deviates behind it, to its
 * sample moments and to the random numbers it uses up. The generator keeps state besides the seed
 * variable, so the fixture resets it before each test, and a test that starts the sequence again
 * in its own body has to reset it there too. The draw from a matrix row must give the same digits
 * as the direct call.
 */
#include "peakrisk/model/dose_response.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/random/internal/testing.hpp"
#include "peakrisk/random/normal.hpp"
#include "peakrisk/random/uniform.hpp"
#include "support/deviates.hpp"

namespace {

using namespace peakrisk;
using peakrisk_test::expect_digits;
using peakrisk_test::fresh_deviates;

class DoseResponse : public ::testing::Test {
 protected:
  void SetUp() override { peakrisk::testing::reset_model_state(); }
};

TEST_F(DoseResponse, DoseResponseDrawGivesTheKnownPair) {
  std::int32_t s = -1;
  double slope = 0.0, intercept = 0.0;
  draw_dose_response(2.0, 0.5, -5.0, 1.0, -0.6, &slope, &intercept, &s);
  expect_digits(slope, 1.5815730987, 11);
  expect_digits(intercept, -4.6357116577, 11);
}

// The slope takes z1, the intercept rho z1 + sqrt(1 - rho^2) z2, in units of
// their standard errors: rho = 1 ties the intercept to the slope, rho = -1
// mirrors it, rho = 0 leaves it the other half of the pair.
TEST_F(DoseResponse, CorrelationSharesTheFirstDeviate) {
  const double z1 = fresh_deviates[0], z2 = fresh_deviates[1];
  struct Case {
    double rho;
    double intercept_deviation;
  };
  // For rho = 0.6 the second weight is sqrt(1 - 0.36) = 0.8.
  const Case cases[] = {{1.0, z1}, {-1.0, -z1}, {0.0, z2}, {0.6, 0.6 * z1 + 0.8 * z2}};
  for (const Case& c : cases) {
    // Each case must start from the same two deviates, so both the hidden state and the seed go
    // back to their start.
    peakrisk::testing::reset_model_state();
    std::int32_t s = -1;
    double slope = 0.0, intercept = 0.0;
    draw_dose_response(3.0, 0.25, -4.0, 2.0, c.rho, &slope, &intercept, &s);
    EXPECT_NEAR((slope - 3.0) / 0.25, z1, 1e-11) << "rho " << c.rho;
    EXPECT_NEAR((intercept + 4.0) / 2.0, c.intercept_deviation, 1e-11) << "rho " << c.rho;
  }
}

// Sample moments of 20000 pairs; the tolerances are more than four standard
// errors of each estimate (the sequence is fixed, so the test cannot flake).
TEST_F(DoseResponse, DoseResponsePairsHaveTheRequestedMomentsAndCorrelation) {
  constexpr int count = 20000;
  for (double rho : {-0.9, 0.0, 0.5}) {
    std::int32_t s = -17;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int i = 0; i < count; ++i) {
      double a = 0.0, b = 0.0;
      draw_dose_response(2.0, 0.5, -5.0, 1.5, rho, &a, &b, &s);
      sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
    }
    // The variances are the mean square less the squared mean, dividing by count and not count -
    // 1, which makes no difference that matters at 20000 pairs.
    const double ma = sa / count, mb = sb / count;
    const double va = saa / count - ma * ma, vb = sbb / count - mb * mb;
    const double r = (sab / count - ma * mb) / std::sqrt(va * vb);
    EXPECT_NEAR(ma, 2.0, 0.02 * 0.5) << "rho " << rho;
    EXPECT_NEAR(mb, -5.0, 0.02 * 1.5) << "rho " << rho;
    EXPECT_NEAR(std::sqrt(va), 0.5, 0.03 * 0.5) << "rho " << rho;
    EXPECT_NEAR(std::sqrt(vb), 1.5, 0.03 * 1.5) << "rho " << rho;
    EXPECT_NEAR(r, rho, 0.03) << "rho " << rho;
  }
}

TEST_F(DoseResponse, ZeroStandardErrorsGiveTheMeansAndStillUseOnePair) {
  // The reference: where two uniform draws from a fresh start leave the seed. The reset below lets
  // the draw under test begin at the same point.
  std::int32_t after_two_draws = -1;
  uniform01(&after_two_draws);
  uniform01(&after_two_draws);

  peakrisk::testing::reset_model_state();
  std::int32_t s = -1;
  double slope = 0.0, intercept = 0.0;
  draw_dose_response(2.0, 0.0, -5.0, 0.0, 0.3, &slope, &intercept, &s);
  EXPECT_EQ(slope, 2.0);
  EXPECT_EQ(intercept, -5.0);
  EXPECT_EQ(s, after_two_draws);
  // A cached second half would be returned without a new uniform draw and leave s where it was, so
  // s has to move here.
  normal_deviate(&s);
  EXPECT_NE(s, after_two_draws) << "the pair's second half must not stay cached";
}

TEST_F(DoseResponse, RowDrawTakesItsParametersFromColumnsOneToFive) {
  dmat params = dmatrix(1, 3, 1, 5);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Only row 2 holds numbers, those of the known pair. A read from a neighbouring row would bring
  // in a NaN and spoil the digits; the matrix counts from 1, the array from 0.
  const double rows[3][5] = {
      {nan, nan, nan, nan, nan}, {2.0, 0.5, -5.0, 1.0, -0.6}, {nan, nan, nan, nan, nan}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 5; ++j) params[i][j] = rows[i - 1][j - 1];

  std::int32_t s = -1;
  double first = 0.0, second = 0.0;
  draw_dose_response_row(params, 2, &first, &second, &s);
  free_dmatrix(params, 1, 3, 1, 5);
  expect_digits(first, 1.5815730987, 11);
  expect_digits(second, -4.6357116577, 11);
}

}  // namespace
