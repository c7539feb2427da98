#include "peakrisk/distributions/special.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "distributions/reference.hpp"

namespace {

using namespace peakrisk;
using peakrisk_test::reference_records;
using ::testing::Eq;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

constexpr double eps = std::numeric_limits<double>::epsilon();

// What the Lanczos series promises is about 1e-15 relative, and the final
// sum adds a few roundings of terms the size of the result. Besides, the
// series runs t down from x + 7, so below 1 x keeps only the digits that
// survive in x + 7 (half an ulp of 7, 4.4e-16, absolute); the last and
// dominant term c1/t then carries a relative error of 4.4e-16/x.
double log_gamma_tolerance(double x, double value) {
  return 2e-15 * std::max(1.0, std::fabs(value)) + (x < 1.0 ? 4.5e-16 / x : 0.0);
}

TEST(LogGamma, MatchesReference) {
  for (const auto& r : reference_records("log_gamma")) {
    const double x = r[0], want = r[1];
    if (x + 7.0 == 7.0) {
      // Nothing of x is left when t comes down to it: c1/0.
      EXPECT_EQ(log_gamma(x), std::numeric_limits<double>::infinity()) << x;
      continue;
    }
    EXPECT_NEAR(log_gamma(x), want, log_gamma_tolerance(x, want)) << "x = " << x;
  }
}

TEST(LogGamma, ZerosHalfAndNonPositiveArguments) {
  EXPECT_NEAR(log_gamma(1.0), 0.0, 1e-15);
  EXPECT_NEAR(log_gamma(2.0), 0.0, 1e-15);
  EXPECT_NEAR(log_gamma(0.5), 0.5723649429247001, 1e-15);
  const double largest_subnormal =
      std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF});
  EXPECT_EQ(largest_subnormal, 2.2250738585072009e-308);
  for (double x : {0.0, -0.0, -1.0, -2.5, -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(std::bit_cast<std::uint64_t>(log_gamma(x)), 0x000FFFFFFFFFFFFFu) << x;
}

TEST(LogBeta, MatchesReference) {
  for (const auto& r : reference_records("log_beta")) {
    const double a = r[0], b = r[1], want = r[2];
    // The three log_gamma errors add; for large shapes their cancellation
    // leaves them large against the result.
    const double tol = log_gamma_tolerance(a, log_gamma(a)) +
                       log_gamma_tolerance(b, log_gamma(b)) +
                       log_gamma_tolerance(a + b, log_gamma(a + b));
    EXPECT_NEAR(log_beta(a, b), want, tol) << "a = " << a << ", b = " << b;
  }
}

// Relative error budget of the part that incomplete_beta computes directly
// (I below the switch point, 1 - I from there on): the exponent of the
// prefactor carries the errors of its three log_gamma terms and a rounding
// of a ln x and b ln(1 - x); the continued fraction, stopped when a factor is
// within 1e-15 of 1, adds its truncation and the roundings of up to 251
// passes, together well under 1e-14.
double beta_budget(double x, double a, double b) {
  return log_gamma_tolerance(a, log_gamma(a)) + log_gamma_tolerance(b, log_gamma(b)) +
         log_gamma_tolerance(a + b, log_gamma(a + b)) +
         eps * (std::fabs(a * std::log(x)) + std::fabs(b * std::log1p(-x))) + 1e-14;
}

TEST(IncompleteBeta, MatchesReferenceOnBothSidesOfTheSwitch) {
  int direct = 0, mirrored = 0;
  for (const auto& r : reference_records("incomplete_beta")) {
    const double x = r[0], a = r[1], b = r[2], want = r[3], complement = r[4];
    const bool below = x < (a + 1.0) / (a + b + 2.0);
    (below ? direct : mirrored)++;
    const double part = below ? want : complement;
    // The final 1 - (...) of the mirrored branch adds one rounding of 1.
    const double tol = eps + part * beta_budget(x, a, b);
    EXPECT_NEAR(incomplete_beta(x, a, b), want, tol)
        << "x = " << x << ", a = " << a << ", b = " << b;
  }
  EXPECT_GT(direct, 100);
  EXPECT_GT(mirrored, 100);
}

TEST(IncompleteBeta, EndPointsAndOutOfBandResults) {
  struct edge {
    double x, a, b, want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const edge cases[] = {
      {0.0, 2.0, 3.0, 0.0},
      {1.0, 2.0, 3.0, 1.0},
      {0.0, 0.1, 50.0, 0.0},
      {1.0, 50.0, 0.1, 1.0},
      {1.5, 2.0, 3.0, -1.0},
      {-0.1, 2.0, 3.0, -1.0},
      {nan, 2.0, 3.0, -1.0},
      {0.0, 0.0, 3.0, 1.0e10},
      {0.5, 0.0, 3.0, 1.0e10},
      {1.0, 0.0, 3.0, 1.0e10},
      // 251 passes are not enough for the fraction at shapes of a million.
      {0.5, 1e6, 1e6, -1.0},
  };
  for (const edge& c : cases)
    EXPECT_EQ(incomplete_beta(c.x, c.a, c.b), c.want)
        << "x = " << c.x << ", a = " << c.a << ", b = " << c.b;
}

TEST(IncompleteBeta, HalfOfASymmetricDistribution) {
  // 0.5 is never below (a + 1)/(2a + 2), so the mirrored branch gives it.
  for (double a : {0.1, 0.5, 1.0, 3.0, 10.0, 200.0, 1e4})
    EXPECT_NEAR(incomplete_beta(0.5, a, a), 0.5, 0.5 * beta_budget(0.5, a, a)) << a;
}

TEST(Clamp308, LimitsMagnitudeTo308) {
  struct clamp_case {
    double x, want;
  };
  const clamp_case cases[] = {{308.0, 308.0},   {-308.0, -308.0},    {307.5, 307.5},
                              {1000.0, 308.0},  {-1e300, -308.0},    {0.0, 0.0},
                              {-307.9, -307.9}, {308.0000001, 308.0}};
  for (const clamp_case& c : cases) EXPECT_EQ(clamp308(c.x), c.want) << c.x;
}

// The iteration's own accuracy rule: acu of the tail it works in.
double qbeta_acu(double alpha, double p, double q) {
  const double a = alpha > 0.5 ? 1.0 - alpha : alpha;
  const double pp = alpha > 0.5 ? q : p;
  return std::pow(10.0, std::max(-5.0 / (pp * pp) - 1.0 / (a * a) - 13.0, -308.0));
}

// The stopping rule leaves x within about sqrt(acu) of the root (the step
// not taken), absolute, however small the root; beyond that the result inherits the error
// of incomplete_beta, divided by the density at the root. Both are evaluated in the
// orientation of the tail the iteration works in.
double qbeta_tolerance(double alpha, double p, double q, double x, double complement) {
  const bool mirrored = alpha > 0.5;
  const double a = mirrored ? 1.0 - alpha : alpha;
  const double pp = mirrored ? q : p, qq = mirrored ? p : q;
  const double xt = mirrored ? complement : x, ct = mirrored ? x : complement;
  const double part = xt < (pp + 1.0) / (pp + qq + 2.0) ? a : 1.0 - a;
  const double density =
      std::exp((pp - 1.0) * std::log(xt) + (qq - 1.0) * std::log(ct) - log_beta(pp, qq));
  // The last term is the rounding of x itself, which near 1 leaves the
  // complement only 1.1e-16 absolute.
  return std::sqrt(qbeta_acu(alpha, p, q)) +
         2.0 * part * beta_budget(xt, pp, qq) / density + eps * x;
}

TEST(Qbeta, MatchesReference) {
  for (const auto& r : reference_records("qbeta")) {
    const double alpha = r[0], p = r[1], q = r[2], want = r[3], complement = r[4];
    EXPECT_NEAR(qbeta(alpha, p, q), want, qbeta_tolerance(alpha, p, q, want, complement))
        << "alpha = " << alpha << ", p = " << p << ", q = " << q;
  }
}

TEST(Qbeta, InvertsIncompleteBeta) {
  // I(x) - alpha is the step left in x times the density there.
  for (const auto& r : reference_records("qbeta")) {
    const double alpha = r[0], p = r[1], q = r[2];
    const double x = qbeta(alpha, p, q);
    if (x == 0.0 || x == 1.0) continue;
    const double density =
        std::exp((p - 1.0) * std::log(x) + (q - 1.0) * std::log1p(-x) - log_beta(p, q));
    const double tol = density * qbeta_tolerance(alpha, p, q, x, 1.0 - x) +
                       std::min(alpha, 1.0 - alpha) * 1e-12;
    EXPECT_NEAR(incomplete_beta(x, p, q), alpha, tol)
        << "alpha = " << alpha << ", p = " << p << ", q = " << q;
  }
}

TEST(Qbeta, EndPointsMirrorAndKnownValues) {
  for (double p : {0.5, 2.0, 30.0}) {
    EXPECT_EQ(qbeta(0.0, p, 3.0), 0.0);
    EXPECT_EQ(qbeta(1.0, p, 3.0), 1.0);
  }
  // Both run the same iteration on the same tail.
  for (double alpha : {0.6, 0.75, 0.9, 0.999})
    EXPECT_EQ(qbeta(alpha, 2.0, 5.0), 1.0 - qbeta(1.0 - alpha, 5.0, 2.0)) << alpha;
  EXPECT_NEAR(qbeta(0.5, 2.0, 2.0), 0.5, 1e-15);
  EXPECT_NEAR(qbeta(0.3, 2.0, 3.0), 0.272383942075105, 1e-15);
}

TEST(Qbeta, ProbabilitiesWhoseSquareUnderflows) {
  // The start value takes ln(a*a) as 2 ln a once a*a is zero. With I_x(p, 1)
  // = x^p the roots are known.
  EXPECT_NEAR(qbeta(1e-170, 2.0, 1.0), 1e-85, 1e-98);
  EXPECT_NEAR(qbeta(1e-180, 1.5, 1.0), 1e-120, 1e-133);
  // Below 1e-154 the accuracy rule, sqrt(acu) = 1e-154 absolute, ends the
  // iteration long before x reaches the root.
  EXPECT_NEAR(qbeta(1e-170, 1.0, 1.0), 0.0, 1e-154);
  // A root below the range of doubles: the iteration walks down to the
  // smallest subnormal.
  EXPECT_EQ(qbeta(1e-300, 0.001, 0.001), std::numeric_limits<double>::denorm_min());
}

const char* const banner = "\n\nVorandel run-time error...\n";
const char* const farewell = "...now exiting to system...\n";

// Sends what qbeta prints on standard output to standard error, where the
// death test sees it, after fatal_error's own text (standard output is
// flushed only at exit).
double qbeta_merged(double alpha, double p, double q) {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  return qbeta(alpha, p, q);
}

double qbeta_stdout_discarded(double alpha, double p, double q) {
  std::fflush(stdout);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return qbeta(alpha, p, q);
}

TEST(QbetaDeathTest, NonPositiveShapeAlsoWritesADiagnosticLine) {
  const std::string fatal = std::string(banner) + "Opps! parms < 0 in qbeta\n" + farewell;
  // Standard error has the fatal text only.
  EXPECT_EXIT(qbeta_stdout_discarded(0.3, 0.0, 2.0), ExitedWithCode(1), Eq(fatal));
  EXPECT_EXIT(qbeta_merged(0.3, 0.0, 2.0), ExitedWithCode(1),
              Eq(fatal + "\n qbeta(0.300000,0.000000,2.000000)"));
  EXPECT_EXIT(qbeta_merged(0.5, 1.5, -1.0), ExitedWithCode(1),
              Eq(fatal + "\n qbeta(0.500000,1.500000,-1.000000)"));
  // With both faults only the shape is reported.
  EXPECT_EXIT(qbeta_merged(2.0, -3.0, 1.0), ExitedWithCode(1),
              Eq(fatal + "\n qbeta(2.000000,-3.000000,1.000000)"));
}

TEST(QbetaDeathTest, ProbabilityOutOfBoundsWritesNoDiagnosticLine) {
  const std::string fatal =
      std::string(banner) + "Opps! probability out of bounds in qbeta\n" + farewell;
  EXPECT_EXIT(qbeta_merged(1.0000001, 2.0, 3.0), ExitedWithCode(1), Eq(fatal));
  EXPECT_EXIT(qbeta_merged(-1e-300, 2.0, 3.0), ExitedWithCode(1), Eq(fatal));
}

TEST(QbetaDeathTest, IterationsThatCannotFinishEndTheRun) {
  // Shapes of a million: the fraction of incomplete_beta does not converge.
  EXPECT_EXIT(qbeta(0.3, 1e6, 1e6), ExitedWithCode(1),
              Eq(std::string(banner) + "incomplete beta failed to converge in qbeta\n" +
                 farewell));
  // A root near 1e-150 with first shape 2: the Newton factor exceeds
  // exp(308) and clamp308 shortens every step so much that the passes run out.
  EXPECT_EXIT(qbeta(1e-300, 2.0, 0.5), ExitedWithCode(1),
              Eq(std::string(banner) + "Newton iteration failed to converge in qbeta\n" +
                 farewell));
}

}  // namespace
