#include "peakrisk/distributions/inverse_normal.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "distributions/reference.hpp"
#include "peakrisk/numeric/views.hpp"

namespace {

using namespace peakrisk;
using peakrisk_test::reference_records;

constexpr double eps = std::numeric_limits<double>::epsilon();

// AS 241 is good to about 1e-16 relative; the two Horner sums of degree 7,
// their quotient, the shift and the square root and logarithm of the tails
// add a few roundings: four units of eps relative.
constexpr double qnormal_rel = 4 * eps;

TEST(Qnormal, MatchesReferenceInEveryRegion) {
  int central = 0, intermediate = 0, far = 0;
  for (const auto& r : reference_records("qnormal")) {
    const double p = r[0], want = r[1];
    const double tail = std::min(p, 1.0 - p);
    if (std::fabs(p - 0.5) <= 0.425)
      ++central;
    else if (std::sqrt(-std::log(tail)) <= 5.0)
      ++intermediate;
    else
      ++far;
    EXPECT_NEAR(qnormal(p), want, qnormal_rel * std::fabs(want)) << "p = " << p;
  }
  EXPECT_GE(central, 8);
  EXPECT_GE(intermediate, 8);
  EXPECT_GE(far, 8);
}

TEST(Qnormal, PublishedValues) {
  struct value {
    double p, z, half_unit;  // z to 14 significant digits
  };
  const value cases[] = {
      {0.975, 1.9599639845401, 5e-14},
      {0.3, -0.52440051270804, 5e-15},
      {1e-10, -6.3613409024041, 5e-14},  // intermediate tail
      {1e-12, -7.0344838253011, 5e-14},  // far tail
  };
  for (const value& c : cases) EXPECT_NEAR(qnormal(c.p), c.z, c.half_unit) << c.p;
  EXPECT_EQ(qnormal(0.5), 0.0);
}

TEST(Qnormal, OutOfBandResults) {
  EXPECT_EQ(qnormal(1.0), 20.0);
  EXPECT_EQ(qnormal(0.0), -20.0);
  EXPECT_EQ(qnormal(-0.0), -20.0);
  for (double p :
       {1.2, -0.1, 1.0000000000000002, -1e-300, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(qnormal(p), 0.0) << p;
}

TEST(Qnormal, ComplementaryProbabilitiesGiveOppositeQuantiles) {
  for (double p : {0.3, 0.1, 0.07, 0.01, 1e-5, 0.4999, 0.075}) {
    const double z = qnormal(p);
    // Besides both quantiles' errors, the rounding of 1 - p (half an ulp of
    // 1 at most) moves the quantile by that much over the density.
    const double density = std::exp(-0.5 * z * z) / std::sqrt(2.0 * std::numbers::pi);
    EXPECT_NEAR(qnormal(1.0 - p), -z,
                2 * qnormal_rel * std::fabs(z) + 0.5 * eps / density)
        << p;
  }
}

// The array form gives qnormal's bits, in place too, whatever mixes of the
// regions and edges a block holds (blocks of 256, so 700 values cross two).
TEST(Qnormal, ArrayFormGivesTheSameBits) {
  std::vector<double> p;
  for (int i = 0; i < 700; ++i) {
    const double u = (i + 0.5) / 700.0;
    p.push_back(i % 7 == 0 ? std::pow(10.0, -300.0 * u)
                           : (i % 5 == 0 ? 1.0 - u * 1e-9 : u));
  }
  for (double edge : {0.0, -0.0, 1.0, 0.075, 0.925, 1.2, -0.1,
                      std::numeric_limits<double>::quiet_NaN()})
    p.push_back(edge);
  const auto n = static_cast<std::int32_t>(p.size());
  std::vector<double> z(p.size()), in_place = p;
  qnormals(n, convert_dvector(p.data(), 1, n), convert_dvector(z.data(), 1, n));
  qnormals(n, convert_dvector(in_place.data(), 1, n),
           convert_dvector(in_place.data(), 1, n));
  for (std::size_t i = 0; i < p.size(); ++i) {
    const double want = qnormal(p[i]);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(z[i]), std::bit_cast<std::uint64_t>(want))
        << p[i];
    EXPECT_EQ(std::bit_cast<std::uint64_t>(in_place[i]),
              std::bit_cast<std::uint64_t>(want))
        << p[i];
  }
}

TEST(Qlognormal, MatchesReference) {
  for (const auto& r : reference_records("qlognormal")) {
    const double p = r[0], mu = r[1], sigma = r[2], want = r[3];
    // exp turns the absolute error of z*sigma + mu into a relative one.
    const double z = std::fabs(qnormal(p));
    const double rel = qnormal_rel * z * std::fabs(sigma) +
                       2 * eps * (1.0 + std::fabs(z * sigma) + std::fabs(mu));
    EXPECT_NEAR(qlognormal(p, mu, sigma), want, rel * want) << "p = " << p;
  }
}

TEST(Qlognormal, MedianAndEndPoint) {
  for (double mu : {-2.0, 0.0, 1.5})
    for (double sigma : {0.1, 1.0, 2.5}) {
      EXPECT_EQ(qlognormal(0.5, mu, sigma), std::exp(mu));
      EXPECT_EQ(qlognormal(1.0, mu, sigma), std::exp(mu + 20.0 * sigma));
    }
}

}  // namespace
