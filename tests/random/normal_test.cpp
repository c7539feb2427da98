#include "peakrisk/random/normal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "peakrisk/random/internal/testing.hpp"
#include "peakrisk/random/uniform.hpp"
#include "support/deviates.hpp"

namespace {

using namespace peakrisk;
using peakrisk_test::expect_digits;
using peakrisk_test::fresh_deviates;

class Normal : public ::testing::Test {
 protected:
  void SetUp() override { peakrisk::testing::reset_model_state(); }
};

TEST_F(Normal, FreshGeneratorGivesTheKnownDeviates) {
  std::int32_t s = -1;
  for (double want : fresh_deviates) expect_digits(normal_deviate(&s), want, 12);
}

TEST_F(Normal, PolarPairComesFromTwoDrawsTheOneFromYFirst) {
  const double x = 2.0 * 0.41599935685098144 - 1.0;
  const double y = 2.0 * 0.09196489075755929 - 1.0;
  const double r2 = x * x + y * y;
  const double f = std::sqrt(-2.0 * std::log(r2) / r2);
  std::int32_t s = -1;
  EXPECT_EQ(normal_deviate(&s), y * f);
  EXPECT_EQ(normal_deviate(&s), x * f);
}

// The cache belongs to no state word. A call with a deviate cached draws
// nothing: the caller's word is unchanged, and the next pair still comes from
// the uniform draws that follow the first pair.
TEST_F(Normal, CachedDeviateGoesToWhoeverCallsNextWithoutADraw) {
  std::int32_t a = -1;
  normal_deviate(&a);
  std::int32_t b = 424242;
  expect_digits(normal_deviate(&b), fresh_deviates[1], 12);
  EXPECT_EQ(b, 424242);
  expect_digits(normal_deviate(&a), fresh_deviates[2], 12);
  expect_digits(normal_deviate(&a), fresh_deviates[3], 12);
}

TEST_F(Normal, CacheSurvivesAReinitialisationOfTheGenerator) {
  std::int32_t a = -1;
  normal_deviate(&a);
  std::int32_t other = -5;
  uniform01(&other);
  expect_digits(normal_deviate(&other), fresh_deviates[1], 12);
}

}  // namespace
