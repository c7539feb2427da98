/*
 * Tests the elementary random generators at three levels. Replaying one stream from a fixed seed
 * shows that each value is the expected transform of the underlying uniform value or normal
 * deviate, and how many of these a call consumes. Large samples are then compared with closed-form
 * distribution functions and moments. Death tests check that bad arguments end the process before
 * the stream moves. The model state is shared, so tests that carry their own state word reset it
 * first.
 */
#include "peakrisk/distributions/elementary.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "distributions/statistics.hpp"
#include "distributions/stream.hpp"
#include "peakrisk/random/internal/testing.hpp"
#include "peakrisk/random/normal.hpp"
#include "peakrisk/random/uniform.hpp"

namespace {

using namespace peakrisk;
using namespace peakrisk_test;
using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

class Elementary : public ::testing::Test {
 protected:
  void SetUp() override {
    peakrisk::testing::reset_model_state();
    uniform01(&state);  // builds the table; from here every draw is one step
  }
  std::int32_t state = -4711;
};

TEST_F(Elementary, UniformVariatesTakeOneUniformValue) {
  struct interval {
    double lo, hi;
  };
  // The bounds may come in either order, so the checks below use their min and max.
  for (interval c : {interval{2.0, 5.0}, interval{5.0, 2.0}, interval{-1.0, 1.0}}) {
    const std::int32_t before = state;
    const double x = uniform_rv(c.lo, c.hi, &state);
    EXPECT_EQ(lehmer_steps(before, state), 1);
    EXPECT_GE(x, std::min(c.lo, c.hi));
    EXPECT_LE(x, std::max(c.lo, c.hi));
  }
  // A range of one value leaves nothing to choose, yet the call must still consume a uniform
  // value, so that the stream's position does not depend on the bounds.
  for (std::int32_t v : {7, -3, 0}) {
    const std::int32_t before = state;
    EXPECT_EQ(uniform_int_rv(v, v, &state), v);
    EXPECT_EQ(lehmer_steps(before, state), 1);
  }
}

TEST(ElementaryValues, TransformTheirUnderlyingValue) {
  // The same stream replayed: the first value of each generator against the
  // first uniform value or deviate of the stream.
  const std::int32_t seed = -99;
  double u = 0, z = 0;
  position_after(seed, [&](std::int32_t* s) { u = uniform01(s); });
  position_after(seed, [&](std::int32_t* s) { z = normal_deviate(s); });
  // Runs a generator from the same seed as u and z above, so its first value can be compared with
  // them exactly.
  auto first = [&](const std::function<double(std::int32_t*)>& g) {
    double x = 0;
    position_after(seed, [&](std::int32_t* s) { x = g(s); });
    return x;
  };
  EXPECT_EQ(first([](std::int32_t* s) { return uniform_rv(2.0, 5.0, s); }),
            2.0 + u * 3.0);
  // The product is truncated before -10 is added. With u = 0.4, 8.4 becomes 8 and the result is
  // -2; truncating the sum -1.6 would give -1, as a cast rounds towards zero.
  EXPECT_EQ(first([](std::int32_t* s) { return 1.0 * uniform_int_rv(-10, 10, s); }),
            -10 + static_cast<int>(u * 21.0));
  // With the mode at the minimum the distribution function is 1 - (4 - x)^2 / 9; solving it for x
  // at u gives this expression.
  EXPECT_EQ(first([](std::int32_t* s) { return TriRV(1.0, 4.0, 1.0, s); }),
            1.0 + 3.0 * (1.0 - std::sqrt(1.0 - u)));  // mode = min
  // With the mode at the maximum the distribution function is (x - 1)^2 / 9, whose inverse needs
  // only sqrt(u).
  EXPECT_EQ(first([](std::int32_t* s) { return TriRV(1.0, 4.0, 4.0, s); }),
            1.0 + 3.0 * std::sqrt(u));  // mode = max
  EXPECT_EQ(first([](std::int32_t* s) { return TriRV(2.5, 2.5, 2.5, s); }), 2.5);
  EXPECT_EQ(first([](std::int32_t* s) { return normal_rv(3.0, 2.0, s); }), z * 2.0 + 3.0);
  EXPECT_EQ(first([](std::int32_t* s) { return normal_rv(3.0, 0.0, s); }), 3.0);
  EXPECT_EQ(first([](std::int32_t* s) { return lognormal_rv(0.5, 0.25, s); }),
            std::exp(z * 0.25 + 0.5));
}

TEST(ElementaryValues, UniformIntegersCoverTheWholeRange) {
  // hi - lo + 1 = 2^32 does not fit in 32 bits; it is formed in 64.
  const std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  const std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  double u = 0;
  std::int32_t x = 0;
  position_after(7, [&](std::int32_t* s) { u = uniform01(s); });
  position_after(7, [&](std::int32_t* s) { x = uniform_int_rv(lo, hi, s); });
  // The offset can reach 2^32 - 1, so the sum is formed in 64 bits; only the result fits in 32
  // again.
  EXPECT_EQ(x,
            static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(u * 4294967296.0));

  peakrisk::testing::reset_model_state();
  std::int32_t state = -31;
  std::vector<double> fraction;
  // Converting to double before subtracting lo avoids overflow, since the difference can exceed
  // the 32-bit range. The fractions lie in [0, 1) and should be uniform there.
  for (int i = 0; i < 20000; ++i)
    fraction.push_back((static_cast<double>(uniform_int_rv(lo, hi, &state)) - lo) /
                       4294967296.0);
  EXPECT_LT(ks_statistic(fraction, [](double f) { return f; }), ks_critical(20000));
}

TEST(ElementaryValues, DrawCountsFixTheStream) {
  using run = std::function<void(std::int32_t*)>;
  auto deviates = [](int k) {
    return run([k](std::int32_t* s) {
      for (int i = 0; i < k; ++i) normal_deviate(s);
    });
  };
  const std::int32_t seed = -2024;
  // A zero standard deviation fixes the result but must still use up one deviate; otherwise later
  // draws would shift with the parameters.
  EXPECT_EQ(position_after(seed, [](std::int32_t* s) { normal_rv(1.0, 0.0, s); }),
            position_after(seed, deviates(1)));
  EXPECT_EQ(position_after(seed, [](std::int32_t* s) { lognormal_rv(1.0, 2.0, s); }),
            position_after(seed, deviates(1)));

  // The restricted generators with [lo, hi] = the third value of the stream:
  // they reject two values, accept the third at both bounds, and stop.
  std::vector<double> z;
  position_after(seed, [&](std::int32_t* s) {
    for (int i = 0; i < 3; ++i) z.push_back(normal_deviate(s));
  });
  // Multiplied first and then added, as in the exact checks of normal_rv above: the interval is a
  // single double, so a difference in the last bit would make the generator reject this value too.
  const double x3 = z[2] * 0.5 + 1.0;
  // If an earlier deviate equalled the third, it would be accepted first and the count of three
  // would be wrong.
  ASSERT_NE(z[0], z[2]);
  ASSERT_NE(z[1], z[2]);
  double got = 0;
  EXPECT_EQ(
      position_after(
          seed, [&](std::int32_t* s) { got = trunc_normal_rv(1.0, 0.5, x3, x3, s); }),
      position_after(seed, deviates(3)));
  EXPECT_EQ(got, x3);
  const double y3 = std::exp(z[2] * 0.5 + 1.0);
  EXPECT_EQ(
      position_after(
          seed, [&](std::int32_t* s) { got = trunc_lognormal_rv(1.0, 0.5, y3, y3, s); }),
      position_after(seed, deviates(3)));
  EXPECT_EQ(got, y3);
}

// Truncated normal on [a, b] in standard units.
fit_case truncated_normal(double mu, double sd, double lo, double hi) {
  // a and b are the bounds in standard units, pa and pb the normal density there, and z the
  // probability between them.
  const double a = (lo - mu) / sd, b = (hi - mu) / sd;
  const double pa = std::exp(-0.5 * a * a) / std::sqrt(2 * std::numbers::pi);
  const double pb = std::exp(-0.5 * b * b) / std::sqrt(2 * std::numbers::pi);
  const double z = phi(b) - phi(a);
  // The mean of the truncated standard normal. For the bounds -0.5 and 1.5 it is (0.3521 - 0.1295)
  // / 0.6247 = 0.356, and the variance below comes to 0.280.
  const double shift = (pa - pb) / z;
  const double var = sd * sd * (1.0 + (a * pa - b * pb) / z - shift * shift);
  return {"trunc_normal",
          [=](std::int32_t* s) { return trunc_normal_rv(mu, sd, lo, hi, s); },
          [=](double x) { return (phi((x - mu) / sd) - phi(a)) / z; },
          mu + sd * shift,
          var,
          1.0};  // an upper bound of the excess kurtosis for these truncations
}

// Moments E[X^k] of a lognormal restricted to [lo, hi].
double trunc_lognormal_moment(int k, double mu, double sigma, double lo, double hi) {
  const double z = phi((std::log(hi) - mu) / sigma) - phi((std::log(lo) - mu) / sigma);
  // The moment of the unrestricted lognormal times the probability of the interval after a shift
  // by k sigma^2, over its unshifted probability z. For k = 1, mu = 0, sigma = 1 on 0.5..3 this is
  // 1.6487 * 0.4941 / 0.6199 = 1.31.
  return std::exp(k * mu + 0.5 * k * k * sigma * sigma) *
         (phi((std::log(hi) - mu - k * sigma * sigma) / sigma) -
          phi((std::log(lo) - mu - k * sigma * sigma) / sigma)) /
         z;
}

// Each case holds a name, a generator, its distribution function, mean, variance and excess
// kurtosis. The lambdas outlive the blocks that define their parameters, so they capture by value.
std::vector<fit_case> elementary_cases() {
  std::vector<fit_case> cases;
  cases.push_back({"uniform", [](std::int32_t* s) { return uniform_rv(2.0, 5.0, s); },
                   [](double x) { return (x - 2.0) / 3.0; }, 3.5, 0.75, -1.2});
  // The mode at the minimum, inside and at the maximum, so that each side of the triangle is also
  // tested with zero width.
  for (double mode : {1.0, 2.0, 4.0}) {
    const double a = 1.0, b = 4.0, c = mode;
    cases.push_back({"triangular", [=](std::int32_t* s) { return TriRV(a, b, c, s); },
                     [=](double x) {
                       // The two branches meet at the mode: for c = 2 both give 1/3 there. For c =
                       // b this one covers the whole range, so the division by b - c = 0 below is
                       // not reached.
                       if (x <= c) return (x - a) * (x - a) / ((b - a) * (c - a));
                       return 1.0 - (b - x) * (b - x) / ((b - a) * (b - c));
                     },
                     (a + b + c) / 3.0,
                     (a * a + b * b + c * c - a * b - a * c - b * c) / 18.0, -0.6});
  }
  cases.push_back({"normal", [](std::int32_t* s) { return normal_rv(3.0, 2.0, s); },
                   [](double x) { return phi((x - 3.0) / 2.0); }, 3.0, 4.0, 0.0});
  cases.push_back(truncated_normal(0.0, 1.0, -0.5, 1.5));
  cases.push_back(truncated_normal(10.0, 3.0, 11.0, 30.0));
  {
    // The moments of a lognormal are polynomials in w = exp(sigma^2). Here w = 1.1735 and the
    // excess kurtosis is 3.26, far from the normal's 0.
    const double mu = 0.5, sigma = 0.4, w = std::exp(sigma * sigma);
    cases.push_back(
        {"lognormal", [=](std::int32_t* s) { return lognormal_rv(mu, sigma, s); },
         [=](double x) { return phi((std::log(x) - mu) / sigma); },
         std::exp(mu + 0.5 * sigma * sigma), (w - 1.0) * std::exp(2 * mu + sigma * sigma),
         w * w * w * w + 2 * w * w * w + 3 * w * w - 6});
  }
  {
    const double mu = 0.0, sigma = 1.0, lo = 0.5, hi = 3.0;
    const double m1 = trunc_lognormal_moment(1, mu, sigma, lo, hi);
    const double m2 = trunc_lognormal_moment(2, mu, sigma, lo, hi);
    // The probability below lo, subtracted in the distribution function so that it starts at 0
    // there and reaches 1 at hi.
    const double za = phi((std::log(lo) - mu) / sigma);
    const double z = phi((std::log(hi) - mu) / sigma) - za;
    cases.push_back(
        {"trunc_lognormal",
         [=](std::int32_t* s) { return trunc_lognormal_rv(mu, sigma, lo, hi, s); },
         [=](double x) { return (phi((std::log(x) - mu) / sigma) - za) / z; }, m1,
         m2 - m1 * m1, 1.0});  // excess kurtosis bounded as above
  }
  return cases;
}

TEST(ElementaryFit, SamplesFollowTheirDistributions) {
  expect_fits(elementary_cases(), 20000, -1);
}

TEST(ElementaryFit, UniformIntegersByChiSquare) {
  peakrisk::testing::reset_model_state();
  std::int32_t state = -77;
  const int n = 60000;
  int count[7] = {};
  std::vector<double> sample;
  for (int i = 0; i < n; ++i) {
    // The range checks must stop the test before k is used as an index into count; slot 0 stays
    // empty so that faces index directly.
    const std::int32_t k = uniform_int_rv(1, 6, &state);
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 6);
    ++count[k];
    sample.push_back(k);
  }
  double chi2 = 0;
  for (int k = 1; k <= 6; ++k)
    chi2 += (count[k] - n / 6.0) * (count[k] - n / 6.0) / (n / 6.0);
  EXPECT_LT(chi2, 20.515);  // 5 degrees of freedom, level 0.001
  const sample_moments m = moments_of(sample);
  EXPECT_NEAR(m.mean, 3.5, mean_tolerance(35.0 / 12.0, n));
  // A fair die has variance (6^2 - 1) / 12 = 35/12 and excess kurtosis -(6 * 37) / (5 * 35) =
  // -1.27.
  EXPECT_NEAR(m.variance, 35.0 / 12.0, variance_tolerance(35.0 / 12.0, -1.27, n));
}

// Global because the exit handler is a lambda without captures, as std::atexit takes a plain
// function pointer.
std::int32_t watched_state = 0;

// Reports the state word at exit, so that a death test can see that a fatal
// check came before any draw.
void watch_state(std::int32_t start) {
  watched_state = start;
  std::atexit([] { std::fprintf(stderr, "state at exit %d\n", watched_state); });
}

TEST(ElementaryDeathTest, BadModeEndsTheRunBeforeDrawing) {
  peakrisk::testing::reset_model_state();
  std::int32_t state = -5;
  // Moves the state past its seed, so that the word expected at exit is that of a stream already
  // in use.
  uniform01(&state);
  const std::string message = "\nbad mode in TriRV\n";
  const std::string untouched = "state at exit " + std::to_string(state) + "\n";
  // The nearest doubles outside 1..4, so the check must hold without any slack. NaN compares false
  // with everything and must be refused as well.
  const double below = std::nextafter(1.0, 0.0), above = std::nextafter(4.0, 5.0);
  for (double mode : {below, above, std::nan("")}) {
    // The statement runs in a child process, so neither the handler nor watched_state carries over
    // to the next mode. The handler prints to stderr, where both the message and the unchanged
    // state must appear.
    EXPECT_EXIT(
        {
          watch_state(state);
          TriRV(1.0, 4.0, mode, &watched_state);
        },
        ExitedWithCode(1), AllOf(HasSubstr(message), HasSubstr(untouched)))
        << mode;
  }
}

TEST(ElementaryDeathTest, EmptyIntervalsEndTheRunBeforeDrawing) {
  peakrisk::testing::reset_model_state();
  std::int32_t state = -5;
  uniform01(&state);
  const std::string untouched = "state at exit " + std::to_string(state) + "\n";
  struct interval {
    double lo, hi;
  };
  // Reversed bounds, and NaN at either end. Equal bounds are not empty: the draw-count test above
  // relies on them being accepted.
  for (interval c :
       {interval{2.0, 1.0}, interval{std::nan(""), 1.0}, interval{0.0, std::nan("")}}) {
    EXPECT_EXIT(
        {
          watch_state(state);
          trunc_normal_rv(0.0, 1.0, c.lo, c.hi, &watched_state);
        },
        ExitedWithCode(1),
        AllOf(HasSubstr("\nempty interval in trunc_normal_rv\n"), HasSubstr(untouched)));
    EXPECT_EXIT(
        {
          watch_state(state);
          trunc_lognormal_rv(0.0, 1.0, c.lo, c.hi, &watched_state);
        },
        ExitedWithCode(1),
        AllOf(HasSubstr("\nempty interval in trunc_lognormal_rv\n"),
              HasSubstr(untouched)));
  }
}

}  // namespace
