// Reference deviates of the polar method, shared by the tests of the deviates
// and of the draws made from them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

namespace peakrisk_test {

// The first four deviates of a fresh generator started from -1, to 12
// significant digits. The first two are one polar pair made from the draws
// 0.41599935685098144 (x) and 0.09196489075755929 (y), the first from y.
inline constexpr double fresh_deviates[] = {-0.836853802593, -0.172279924073,
                                            0.187117448254, 1.61543984901};

inline void expect_digits(double got, double want, int digits) {
  EXPECT_NEAR(got, want, std::fabs(want) * std::pow(10.0, 1 - digits)) << "want " << want;
}

}  // namespace peakrisk_test
