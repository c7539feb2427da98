#include "peakrisk/distributions/trunc_exp.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

#include "distributions/reference.hpp"

namespace {

using namespace peakrisk;
using peakrisk_test::reference_records;
using peakrisk_test::ulps_apart;
using ::testing::Eq;
using ::testing::ExitedWithCode;

constexpr double inf = std::numeric_limits<double>::infinity();

// Closed forms of a few exp and ln: 1e-14 relative, but the mean loses
// 2 log10(theta/D) digits to the cancellation in e - 1 (four at theta = 100 D).
TEST(TruncExp, ClosedFormsMatchReference) {
  for (const auto& r : reference_records("trunc_exp")) {
    const double x = r[0], theta = r[1], lower = r[2], upper = r[3];
    const double pdf = r[4], cdf = r[5], quantile = r[6], mean = r[7];
    const double p = (x > 0.0 && x < 1.0) ? x : cdf;
    const double ratio = theta / (upper - lower);
    const double loss = std::max(1.0, ratio * ratio);
    EXPECT_NEAR(trunc_exp_pdf(x, theta, lower, upper), pdf, 1e-14 * pdf);
    EXPECT_NEAR(trunc_exp_cdf(x, theta, lower, upper), cdf, 1e-14 * cdf);
    EXPECT_NEAR(trunc_exp_quantile(p, theta, lower, upper), quantile, 1e-14 * quantile);
    EXPECT_NEAR(trunc_exp_mean_gap(theta, 0.25, lower, upper), mean - 0.25,
                1e-14 * loss * std::fabs(mean));
  }
}

TEST(TruncExp, DistributionFunctionEndsExactly) {
  for (double theta : {0.3, -0.3, 5.0, -5.0}) {
    EXPECT_EQ(trunc_exp_cdf(2.0, theta, 2.0, 7.0), 0.0);
    EXPECT_EQ(trunc_exp_cdf(7.0, theta, 2.0, 7.0), 1.0);
    EXPECT_EQ(trunc_exp_cdf(1.0, theta, 2.0, 7.0), 0.0);
    EXPECT_EQ(trunc_exp_cdf(9.0, theta, 2.0, 7.0), 1.0);
    EXPECT_EQ(trunc_exp_cdf(std::nan(""), theta, 2.0, 7.0), 0.0);
    EXPECT_EQ(trunc_exp_quantile(0.0, theta, 2.0, 7.0), 2.0);
    EXPECT_EQ(trunc_exp_quantile(1.0, theta, 2.0, 7.0), 7.0);
  }
}

// Against mpmath at 300 bits (make_trunc_exp_reference.py): scales of either
// sign from a thousandth of the width (where e^(D/|theta|) overflows) to a
// million widths, probabilities and points on every scale towards both ends.
TEST(TruncExp, ClosedFormsWithinAFewUnitsOfTheIndependentTable) {
  const struct {
    const char* name;
    double (*f)(double, double, double, double);
    std::int64_t units;
  } forms[] = {{"trunc_exp_quantile", trunc_exp_quantile, 2},
               {"trunc_exp_cdf", trunc_exp_cdf, 3},
               {"trunc_exp_pdf", trunc_exp_pdf, 2}};
  for (const auto& form : forms) {
    const auto records = reference_records(form.name, "trunc_exp_reference.txt");
    EXPECT_GT(records.size(), 1500u) << form.name;
    for (const auto& r : records) {
      const double a = r[0], theta = r[1], lower = r[2], upper = r[3], want = r[4];
      const double got = form.f(a, theta, lower, upper);
      EXPECT_LE(ulps_apart(got, want), form.units)
          << form.name << "(" << a << ", " << theta << ", " << lower << ", " << upper
          << "): " << got << " for " << want;
    }
  }
}

// Where 1 + p (e - 1) rounded away the digits of p (a relative error of 5e-2
// at p = 1e-15, 0 for p <= 1e-17 on [0, 1]), e^(D/|theta|) overflowed (a
// rising density steeper than D/709: +inf), and e^-t - 1 rounded to -0.
// Values from mpmath (make_trunc_exp_reference.py); on [100, 101] most are
// 100 itself, the double nearest to 100 + (x - 100).
TEST(TruncExp, SmallProbabilitiesAndPointsBesideTheLowerEnd) {
  struct edge {
    double a, theta, lower, upper, want;
  };
  const edge quantiles[] = {
      {1e-15, 0.5, 0.0, 1.0, 4.323323583816939e-16},
      {1e-17, 0.5, 0.0, 1.0, 4.3233235838169365e-18},
      {1e-300, 0.5, 0.0, 1.0, 4.323323583816937e-301},
      {1e-15, -0.5, 0.0, 1.0, 3.194528049465315e-15},
      {1e-300, -0.5, 0.0, 1.0, 3.194528049465325e-300},
      {1e-15, 1e6, 0.0, 1.0, 9.999995000001668e-16},
      {1e-300, -1e6, 0.0, 1.0, 1.0000005000001667e-300},
      {1e-300, -0.01, 0.0, 1.0, 2.68811714181613e-259},
      {1e-15, 0.5, 100.0, 101.0, 100.0},
      {1e-17, -0.01, 100.0, 101.0, 100.60856053419101},
      {1e-15, -0.01, 100.0, 101.0, 100.6546122360509},
      {1e-300, -0.001, 100.0, 101.0, 100.30922447210179},
  };
  for (const edge& c : quantiles)
    EXPECT_LE(ulps_apart(trunc_exp_quantile(c.a, c.theta, c.lower, c.upper), c.want), 2)
        << "quantile(" << c.a << ", " << c.theta << ") on [" << c.lower << ", " << c.upper
        << "]";
  const edge cdfs[] = {
      {1e-12, 1e6, 0.0, 1.0, 1.0000005000000833e-12},
      {1e-300, 1e6, 0.0, 1.0, 1.0000005000000833e-300},
      {1e-12, -1e6, 0.0, 1.0, 9.999995000000833e-13},
      {1e-12, -0.01, 0.0, 1.0, 3.720075976206847e-54},
      {100.00000000000001, 1e6, 100.0, 101.0, 1.4210861820630546e-14},
  };
  for (const edge& c : cdfs)
    EXPECT_LE(ulps_apart(trunc_exp_cdf(c.a, c.theta, c.lower, c.upper), c.want), 2)
        << "cdf(" << c.a << ", " << c.theta << ") on [" << c.lower << ", " << c.upper
        << "]";
}

// Inside the interval the distribution function is never negative, nor -0;
// the quantile of every p in [0, 1] lies in the interval and rises with p;
// scales from 1e-4 widths (where e^(D/theta) overflows) to 1e15 (where
// (x - lower)/theta underflows beside lower).
TEST(TruncExp, StaysInsideItsRangesAtEveryScale) {
  const double lower = 3.0, upper = 5.0;
  const double points[] = {std::nextafter(lower, upper), 3.0 + 1e-12, 4.0,
                           std::nextafter(upper, lower)};
  const double ps[] = {0.0, 5e-324, 1e-300, 1e-17, 0.25, 0.5, 1.0 - 1e-16, 1.0};
  for (double scale = 1e-4; scale < 1e16; scale *= 10.0)
    for (double theta : {scale, -scale}) {
      for (double x : points) {
        const double f = trunc_exp_cdf(x, theta, lower, upper);
        EXPECT_FALSE(std::signbit(f)) << x << ", theta " << theta;
        EXPECT_LE(f, 1.0) << x << ", theta " << theta;
      }
      double last = lower;
      for (double p : ps) {
        const double q = trunc_exp_quantile(p, theta, lower, upper);
        EXPECT_GE(q, last) << p << ", theta " << theta;
        EXPECT_LE(q, upper) << p << ", theta " << theta;
        last = q;
      }
    }
}

TEST(TruncExp, LargeScalesApproachTheUniform) {
  // mean = midpoint - D^2/(12 theta) + ..., with D = 2 and midpoint 5.
  for (double theta : {1e3, -1e3, 1e5, -1e5}) {
    EXPECT_NEAR(trunc_exp_mean_gap(theta, 1.0, 4.0, 6.0), 4.0 - 1.0 / (3.0 * theta),
                1e-8 + 1e-16 * theta * theta);
    EXPECT_NEAR(trunc_exp_pdf(5.0, theta, 4.0, 6.0), 0.5, 1e-3);
  }
}

TEST(TruncExp, DegenerateProblemsArePointMasses) {
  struct degenerate {
    double theta, lower, upper, mass_at;
  };
  const degenerate cases[] = {
      {0.0, 1.0, 3.0, 1.0},   // the limit theta -> 0+
      {-0.0, 1.0, 3.0, 3.0},  // the limit theta -> 0-
      {0.5, 2.0, 2.0, 2.0},  {-0.5, 2.0, 2.0, 2.0}, {0.0, 2.0, 2.0, 2.0},
  };
  for (const degenerate& c : cases) {
    const double lo = c.lower, hi = c.upper, at = c.mass_at;
    EXPECT_EQ(trunc_exp_pdf(at, c.theta, lo, hi), inf);
    EXPECT_EQ(trunc_exp_pdf(0.5 * (lo + hi) + 0.25, c.theta, lo, hi), 0.0);
    for (double p : {0.0, 0.3, 1.0})
      EXPECT_EQ(trunc_exp_quantile(p, c.theta, lo, hi), at);
    EXPECT_EQ(trunc_exp_mean_gap(c.theta, 0.5, lo, hi), at - 0.5);
    EXPECT_EQ(trunc_exp_cdf(lo, c.theta, lo, hi), 0.0);
    EXPECT_EQ(trunc_exp_cdf(hi + 1.0, c.theta, lo, hi), 1.0);
    if (lo < hi) {
      EXPECT_EQ(trunc_exp_cdf(0.5 * (lo + hi), c.theta, lo, hi), at == lo ? 1.0 : 0.0);
    }
  }
}

// The bisection stops on a half-step below 1e-12: the root is that close to
// where the computed objective changes sign, and the objective is accurate
// to a few ulps of the mean.
TEST(TruncExpSolver, FindsTheReferenceScales) {
  for (const auto& r : reference_records("trunc_exp_root")) {
    const double target = r[0], lower = r[1], upper = r[2], theta = r[3];
    double last_step = 0.0;
    const double got = trunc_exp_scale_for_mean(target, lower, upper, &last_step);
    EXPECT_NEAR(got, theta, 1e-11 * std::max(1.0, std::fabs(theta)))
        << "target " << target;
    EXPECT_LT(std::fabs(last_step), 1e-12);
    EXPECT_EQ(got > 0.0, target < 0.5 * (lower + upper));
    EXPECT_EQ(trunc_exp_problem().lower, lower);
    EXPECT_EQ(trunc_exp_problem().target, target);
    EXPECT_EQ(trunc_exp_problem().upper, upper);
    EXPECT_EQ(trunc_exp_objective(got), trunc_exp_mean_gap(got, target, lower, upper));
  }
}

// Each thread keeps the problem of its own last call: two threads solving
// different problems at once get the roots of one thread alone.
TEST(TruncExpSolver, EachThreadSolvesItsOwnProblem) {
  struct Problem {
    double target, lower, upper;
  };
  const Problem problems[2] = {{3.0, 1.0, 10.0}, {8.0, 2.0, 9.0}};
  double want[2];
  for (int k = 0; k < 2; ++k) {
    double step = 0.0;
    want[k] = trunc_exp_scale_for_mean(problems[k].target, problems[k].lower,
                                       problems[k].upper, &step);
  }
  int wrong[2] = {0, 0};
  std::atomic<int> started{0};
  std::thread threads[2];
  for (int k = 0; k < 2; ++k) {
    threads[k] = std::thread([&, k] {
      const Problem& p = problems[k];
      for (++started; started < 2;) {
      }
      for (int i = 0; i < 5000; ++i) {
        double step = 0.0;
        const double got = trunc_exp_scale_for_mean(p.target, p.lower, p.upper, &step);
        wrong[k] += got != want[k] || trunc_exp_problem().target != p.target;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong[0], 0);
  EXPECT_EQ(wrong[1], 0);
}

TEST(TruncExpSolver, StopsAtAnExactZero) {
  // On [0, 1e6] a scale near 87 makes e(theta) underflow, so the objective
  // is theta - 87 exactly; the bisection lands on 87 while its half-step is
  // still above the tolerance.
  double last_step = 0.0;
  EXPECT_EQ(trunc_exp_scale_for_mean(87.0, 0.0, 1e6, &last_step), 87.0);
  EXPECT_EQ(trunc_exp_objective(87.0), 0.0);
  EXPECT_GE(std::fabs(last_step), 1e-12);
  EXPECT_LT(std::fabs(last_step), 1e-11);
}

TEST(TruncExpSolver, RootsThatTheTargetScaledGuessesMiss) {
  // On [10, 20] the guesses 2.4 and 6 lie on one side of the root and the
  // widening runs off to scales where the mean is rounding noise; the search
  // from the interval's width finds the root. Reference scales from a
  // 40-digit root finder; the two targets mirror each other.
  struct missed {
    double target, lower, upper, theta;
  };
  const missed cases[] = {
      {12.0, 10.0, 20.0, 2.0828961205399409},
      {18.0, 10.0, 20.0, -2.0828961205399409},
  };
  for (const auto& c : cases) {
    double last_step = 0.0;
    const double got = trunc_exp_scale_for_mean(c.target, c.lower, c.upper, &last_step);
    EXPECT_NEAR(got, c.theta, 1e-11) << c.target;
    EXPECT_LT(std::fabs(last_step), 1e-12);
    EXPECT_NEAR(trunc_exp_mean_gap(got, c.target, c.lower, c.upper), 0.0, 1e-11);
  }
}

const char* const fatal_banner = "\n\nVorandel run-time error...\n";

TEST(TruncExpSolverDeathTest, BracketTooWideForTheAbsoluteTolerance) {
  // The root, about 1.7e19, is bracketed by guesses more than 1.27e18 apart,
  // and 100 halvings cannot bring the step below 1e-12.
  double last_step = 0.0;
  EXPECT_EXIT(trunc_exp_scale_for_mean(4.5e18, 0.0, 1e19, &last_step), ExitedWithCode(1),
              Eq(std::string(fatal_banner) + "Failure to converge\n" +
                 "...now exiting to system...\n"));
}

TEST(TruncExpSolverDeathTest, NoSignChangeEndsThroughTheAlternativeExit) {
  const std::string bracket_failure =
      "\n\nBig brother is watching.....\nfailure to bracket\nExiting to system...bye bye";
  double last_step = 0.0;
  // Target 0: both guesses are 0, a point mass at lower, and widening by
  // 1.6 times a zero distance never moves them.
  EXPECT_EXIT(trunc_exp_scale_for_mean(0.0, 1.0, 2.0, &last_step), ExitedWithCode(1),
              Eq(bracket_failure));
  // lower == upper: every objective value is the point mass less the target,
  // the same at every scale.
  EXPECT_EXIT(trunc_exp_scale_for_mean(2.5, 2.0, 2.0, &last_step), ExitedWithCode(1),
              Eq(bracket_failure));
  // No scale gives a mean outside the interval, or exactly its midpoint.
  EXPECT_EXIT(trunc_exp_scale_for_mean(2.0, 0.0, 1.0, &last_step), ExitedWithCode(1),
              Eq(bracket_failure));
  EXPECT_EXIT(trunc_exp_scale_for_mean(15.0, 10.0, 20.0, &last_step), ExitedWithCode(1),
              Eq(bracket_failure));
  EXPECT_EXIT(trunc_exp_scale_for_mean(std::nan(""), 0.0, 1.0, &last_step),
              ExitedWithCode(1), Eq(bracket_failure));
}

}  // namespace
