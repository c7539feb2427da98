/*
 * Checks the conversions from a mean and standard deviation to distribution parameters by going
 * back: the parameters are put through the distribution's moment formulas and compared with what
 * was asked for. Special cases and a spread too wide for a beta distribution are checked directly.
 */
#include "peakrisk/distributions/conversions.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace peakrisk;

TEST(LognormalParams, ReproduceTheMeanAndStandardDeviation) {
  struct moments {
    double mean, sd;
  };
  // Small ratios too, where 1 + (sd/mean)^2 keeps only a few of the ratio's
  // digits.
  for (moments c : {moments{1.0, 0.5}, moments{10.0, 30.0}, moments{0.02, 0.001},
                    moments{250.0, 250.0}, moments{1.0, 1e-6}, moments{40.0, 3e-7}}) {
    double mu = 0, sigma = 0;
    lognormal_params(c.mean, c.sd, &mu, &sigma);
    const double mean = std::exp(mu + 0.5 * sigma * sigma);
    // expm1 keeps the digits of small spreads: for sd/mean = 1e-6, sigma^2 is about 1e-12, and
    // exp(sigma^2) - 1 would keep only about four.
    const double sd = mean * std::sqrt(std::expm1(sigma * sigma));
    EXPECT_NEAR(mean, c.mean, 1e-14 * c.mean);
    EXPECT_NEAR(sd, c.sd, 1e-13 * c.sd);
  }
}

TEST(LognormalParams, ZeroSpread) {
  double mu = 1, sigma = 1;
  lognormal_params(7.5, 0.0, &mu, &sigma);
  EXPECT_EQ(mu, std::log(7.5));
  EXPECT_EQ(sigma, 0.0);
}

TEST(BetaParams, ReproduceTheMeanAndStandardDeviation) {
  struct moments {
    double mean, sd, lo, hi;
  };
  for (moments c : {moments{0.3, 0.1, 0.0, 1.0}, moments{12.0, 2.0, 10.0, 20.0},
                    moments{-1.0, 0.5, -3.0, 0.0}, moments{0.9, 0.05, 0.0, 1.0}}) {
    double alpha = 0, beta = 0;
    beta_params(c.mean, c.sd, c.lo, c.hi, &alpha, &beta);
    // For mean 12 and sd 2 on [10, 20] the shapes are 0.6 and 2.4, so s = 3 and the mean comes
    // back as 10 + 10 * 0.6 / 3 = 12.
    const double s = alpha + beta, w = c.hi - c.lo;
    EXPECT_NEAR(c.lo + w * alpha / s, c.mean, 1e-14 * w);
    EXPECT_NEAR(w * std::sqrt(alpha * beta / (s * s * (s + 1.0))), c.sd, 1e-13 * c.sd);
  }
}

TEST(BetaParams, MidpointGivesEqualShapes) {
  double alpha = 0, beta = 0;
  beta_params(15.0, 2.0, 10.0, 20.0, &alpha, &beta);
  EXPECT_EQ(alpha, beta);
  beta_params(0.5, std::sqrt(1.0 / 12.0), 0.0, 1.0, &alpha, &beta);  // the uniform
  EXPECT_NEAR(alpha, 1.0, 1e-14);
  EXPECT_NEAR(beta, 1.0, 1e-14);
}

TEST(BetaParams, TooWideASpreadGivesNonPositiveShapes) {
  // sd^2 >= (mean - lo)(hi - mean) = 0.21 here; nothing is reported.
  double alpha = 1, beta = 1;
  // The shapes' sum is 0.21 / 0.25 - 1 = -0.16, split 0.3 to 0.7, so both are negative.
  beta_params(0.3, 0.5, 0.0, 1.0, &alpha, &beta);
  EXPECT_LE(alpha, 0.0);
  EXPECT_LE(beta, 0.0);
}

}  // namespace
