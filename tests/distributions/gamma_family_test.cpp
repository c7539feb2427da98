/*
 * Checks the gamma, beta, chi-square and Student t generators from several sides. The draw tests
 * replay a seed: a twin makes the expected normal or gamma draws by hand, and both value and
 * stream position must agree, so an extra or reordered draw fails even where the distribution
 * would stay right. The fit tests bundle a generator, its distribution function and its moments in
 * a fit_case for expect_fits. Death tests cover parameters that must end the run.
 */
#include "peakrisk/distributions/gamma_family.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "distributions/statistics.hpp"
#include "distributions/stream.hpp"
#include "peakrisk/distributions/special.hpp"
#include "peakrisk/random/internal/testing.hpp"
#include "peakrisk/random/normal.hpp"
#include "peakrisk/random/uniform.hpp"

namespace {

using namespace peakrisk;
using namespace peakrisk_test;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

TEST(Clamp700, LimitsMagnitudeTo700) {
  const double inf = std::numeric_limits<double>::infinity();
  struct clamp_case {
    double x, want;
  };
  for (clamp_case c :
       {clamp_case{700.0, 700.0}, clamp_case{-700.0, -700.0}, clamp_case{700.5, 700.0},
        clamp_case{-1e308, -700.0}, clamp_case{inf, 700.0}, clamp_case{-inf, -700.0},
        clamp_case{699.99, 699.99}, clamp_case{0.0, 0.0}})
    EXPECT_EQ(clamp700(c.x), c.want) << c.x;
}

TEST(GammaDraws, TwoUniformValuesPerTry) {
  for (double shape : {0.3, 1.0, 1.5, 10.0}) {
    peakrisk::testing::reset_model_state();
    std::int32_t state = -3;
    uniform01(&state);
    int retried = 0;
    for (int i = 0; i < 500; ++i) {
      const std::int32_t before = state;
      gamma_rv(shape, 2.0, &state);
      const int steps = lehmer_steps(before, state, 1000);
      // Zero is even, so without this check a call that drew nothing would pass the parity test
      // below.
      ASSERT_GT(steps, 0) << shape;
      EXPECT_EQ(steps % 2, 0) << shape;
      retried += steps > 2;
    }
    EXPECT_GT(retried, 0) << "no rejection seen for shape " << shape;
  }
}

TEST(GammaDraws, ShapeOneTakesGsAndJustAboveTakesGb) {
  // On a try accepted at once, GS with shape 1 delivers b*u1 (b = (E + 1)/E)
  // and GB delivers about u1/(1 - u1); which one a call gave shows its method.
  const double e = 2.7182818284591;
  // The second shape is the next double above 1, so the pair pins the switch to the exact
  // comparison with 1.
  for (double shape : {1.0, std::nextafter(1.0, 2.0)}) {
    int gs = 0, gb = 0;
    for (std::int32_t seed = -1; seed >= -60; --seed) {
      double u1 = 0, x = 0;
      position_after(seed, [&](std::int32_t* s) { u1 = uniform01(s); });
      position_after(seed, [&](std::int32_t* s) { x = gamma_rv(shape, 1.0, s); });
      // For u1 = 0.5 GS gives 0.684 and GB about 1.0. The two formulas meet only near u1 = 0 and
      // u1 = 1 - 1/b = 0.269, so a seed hardly ever counts for both. Calls that rejected a try
      // usually match neither, hence 20 of 60 is enough.
      gs += std::fabs(x - (e + 1.0) / e * u1) < 1e-12;
      gb += std::fabs(x - u1 / (1.0 - u1)) < 1e-6;
    }
    if (shape == 1.0) {
      EXPECT_GT(gs, 20);
      EXPECT_EQ(gb, 0);
    } else {
      EXPECT_EQ(gs, 0);
      EXPECT_GT(gb, 20);
    }
  }
}

TEST(GammaDraws, BetaDrawsShapePFirst) {
  const std::int32_t seed = -17;
  double g1 = 0, g2 = 0, x = 0;
  const auto twin = position_after(seed, [&](std::int32_t* s) {
    g1 = gamma_rv(0.7, 1.0, s);
    g2 = gamma_rv(3.0, 1.0, s);
  });
  EXPECT_EQ(
      position_after(seed, [&](std::int32_t* s) { x = beta_rv(0.7, 3.0, 2.0, 6.0, s); }),
      twin);
  // Exact equality holds only while beta_rv keeps this draw order and arithmetic. With g1 = 1 and
  // g2 = 3 the result on [2, 6] is 3.
  EXPECT_EQ(x, 2.0 + 4.0 * g1 / (g1 + g2));
}

TEST(GammaDraws, ChiSquareSwitchesMethodAtSixDegrees) {
  const std::int32_t seed = -23;
  std::vector<double> z;
  const auto five = position_after(seed, [&](std::int32_t* s) {
    for (int i = 0; i < 5; ++i) z.push_back(normal_deviate(s));
  });
  double x = 0;
  EXPECT_EQ(position_after(seed, [&](std::int32_t* s) { x = chisq_rv(5, s); }), five);
  double sum = 0;
  for (double d : z) sum += d * d;
  // Compared without tolerance, so the squares must be added in the order they were drawn.
  EXPECT_EQ(x, sum);

  double g = 0;
  // Chi-square with n degrees of freedom is gamma with shape n/2 and scale 2, here 6/2 = 3.
  const auto gamma =
      position_after(seed, [&](std::int32_t* s) { g = gamma_rv(3.0, 2.0, s); });
  EXPECT_EQ(position_after(seed, [&](std::int32_t* s) { x = chisq_rv(6, s); }), gamma);
  EXPECT_EQ(x, g);

  // No degrees of freedom: 0.0 and nothing drawn.
  const auto none = position_after(seed, [](std::int32_t*) {});
  for (std::int32_t n : {0, -4}) {
    EXPECT_EQ(position_after(seed, [&](std::int32_t* s) { x = chisq_rv(n, s); }), none);
    EXPECT_EQ(x, 0.0);
  }
}

TEST(GammaDraws, StudentTDrawsItsNumeratorFirst) {
  const std::int32_t seed = -29;
  std::vector<double> z;
  const auto four = position_after(seed, [&](std::int32_t* s) {
    for (int i = 0; i < 4; ++i) z.push_back(normal_deviate(s));
  });
  double t = 0;
  EXPECT_EQ(position_after(seed, [&](std::int32_t* s) { t = student_t_rv(3, s); }), four);
  // The first normal is the numerator and the next three form the chi-square; taking it last would
  // leave the position unchanged but alter the value.
  EXPECT_EQ(t, z[0] / std::sqrt((z[1] * z[1] + z[2] * z[2] + z[3] * z[3]) / 3.0));

  double z0 = 0, c = 0;
  const auto seven = position_after(seed, [&](std::int32_t* s) {
    z0 = normal_deviate(s);
    // Seven degrees are past the chi-square switch, so the denominator is one gamma draw of shape
    // 7/2.
    c = gamma_rv(3.5, 2.0, s);
  });
  EXPECT_EQ(position_after(seed, [&](std::int32_t* s) { t = student_t_rv(7, s); }),
            seven);
  EXPECT_EQ(t, z0 / std::sqrt(c / 7.0));
}

// Formats with a single conversion leave b unused, which snprintf permits. Text beyond 63
// characters is cut off.
std::string label(const char* format, double a, double b = 0.0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

fit_case gamma_case(double shape, double scale) {
  // Nine digits keep shape 1.0000001 apart from 1 in failure messages; plain %g would print both
  // as 1.
  return {label("gamma shape %.9g", shape),
          [=](std::int32_t* s) { return gamma_rv(shape, scale, s); },
          [=](double x) { return gamma_p(shape, x / scale); },
          shape * scale,
          shape * scale * scale,
          6.0 / shape};
}

fit_case beta_case(double p, double q, double lo, double hi) {
  const double s = p + q, w = hi - lo;
  // Excess kurtosis does not depend on lo and hi. For p = q = 0.5 it is 6 * (0 - 0.75) / 3 = -1.5;
  // negative values are fine, since variance_tolerance adds 2 before the root.
  const double kurt = 6.0 * ((p - q) * (p - q) * (s + 1.0) - p * q * (s + 2.0)) /
                      (p * q * (s + 2.0) * (s + 3.0));
  return {label("beta %g %g", p, q),
          [=](std::int32_t* st) { return beta_rv(p, q, lo, hi, st); },
          [=](double x) { return incomplete_beta((x - lo) / w, p, q); },
          lo + w * p / s,
          w * w * p * q / (s * s * (s + 1.0)),
          kurt};
}

fit_case chisq_case(std::int32_t n) {
  return {"chisq " + std::to_string(n),
          [=](std::int32_t* s) { return chisq_rv(n, s); },
          [=](double x) { return gamma_p(0.5 * n, 0.5 * x); },
          1.0 * n,
          2.0 * n,
          12.0 / n};
}

// The variance exists from n = 3 on, but the spread of a sample variance needs the fourth moment,
// so the last field allows the moment checks only for n > 4. With n = 3 just the distribution
// function is compared.
fit_case student_case(std::int32_t n) {
  return {"student t " + std::to_string(n),
          [=](std::int32_t* s) { return student_t_rv(n, s); },
          [=](double t) {
            // Half the incomplete beta is the probability beyond |t| on one side. At t = 0 its
            // argument is 1, the tail 0.5, and both branches would agree.
            const double tail = 0.5 * incomplete_beta(n / (n + t * t), 0.5 * n, 0.5);
            return t > 0 ? 1.0 - tail : tail;
          },
          0.0,
          n > 2 ? n / (n - 2.0) : 0.0,
          n > 4 ? 6.0 / (n - 4.0) : 0.0,
          n > 4};
}

// Parameters on both sides of every switch: gamma shapes below, at and just
// above 1 (GS, GS, GB), beta with both, one or no shape at most 1,
// chi-square degrees of freedom 5 (sum of squares) and 6 (gamma).
std::vector<fit_case> gamma_family_cases() {
  // Order matters: expect_fits hands out seeds by position, so a case inserted in the middle
  // changes the samples of those after it.
  return {gamma_case(0.3, 1.5),
          gamma_case(1.0, 1.5),
          gamma_case(1.0000001, 1.5),
          gamma_case(2.5, 1.5),
          gamma_case(10.0, 0.5),
          beta_case(0.5, 0.5, 2.0, 6.0),
          beta_case(0.7, 3.0, 2.0, 6.0),
          beta_case(2.0, 5.0, 0.0, 1.0),
          chisq_case(1),
          chisq_case(5),
          chisq_case(6),
          chisq_case(12),
          student_case(3),
          student_case(5),
          student_case(6),
          student_case(12)};
}

TEST(GammaFamilyFit, SamplesFollowTheirDistributions) {
  // The sixteen cases use seeds -101 down to -116.
  expect_fits(gamma_family_cases(), 20000, -101);
}

TEST(GammaFamilyDeathTest, MeaninglessParametersEndTheRun) {
  std::int32_t state = -1;
  // NaN must be refused too, although NaN <= 0 is false; a plain shape <= 0 test would let it
  // through.
  for (double shape : {0.0, -1.0, std::nan("")})
    EXPECT_EXIT(gamma_rv(shape, 1.0, &state), ExitedWithCode(1),
                HasSubstr("\nshape <= 0 in gamma_rv\n"));
  EXPECT_EXIT(beta_rv(2.0, 0.0, 0.0, 1.0, &state), ExitedWithCode(1),
              HasSubstr("\nshape <= 0 in beta_rv\n"));
  EXPECT_EXIT(beta_rv(-0.5, 2.0, 0.0, 1.0, &state), ExitedWithCode(1),
              HasSubstr("\nshape <= 0 in beta_rv\n"));
  for (std::int32_t n : {0, -3})
    EXPECT_EXIT(student_t_rv(n, &state), ExitedWithCode(1),
                HasSubstr("\ndegrees of freedom <= 0 in student_t_rv\n"));
}

}  // namespace
