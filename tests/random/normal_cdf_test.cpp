#include "peakrisk/random/normal_cdf.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using peakrisk::normal_cdf;

TEST(NormalCdf, ExactResults) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, p;
  };
  const Case cases[] = {
      {0.0, 0.5},  {-0.0, 0.5}, {-37.0000001, 0.0}, {-38.0, 0.0},
      {37.5, 1.0}, {inf, 1.0},  {-inf, 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(normal_cdf(c.x), c.p) << "x = " << c.x;
  EXPECT_TRUE(std::isnan(normal_cdf(std::numeric_limits<double>::quiet_NaN())));
}

// The algorithm's own values, which the output files carry; near the cut-off
// at 7.071 they differ from the true probability in the ninth digit.
TEST(NormalCdf, KnownValuesOnBothSidesOfTheCutOff) {
  struct Case {
    double x, p;
    int digits;
  };
  const Case cases[] = {
      {1.0, 0.841344746068543, 15},
      {-1.0, 0.158655253931457, 15},
      {1.959963984540054, 0.975, 15},
      {-5.0, 2.86651571892e-07, 12},
      {-8.0, 6.22096052014e-16, 12},
      {-37.0, 5.72557122252e-300, 12},   // computed, not cut off
      {-7.0709, 7.69660210908e-13, 12},  // rational function
      {-7.0711, 7.68551576760e-13, 12},  // continued fraction
      // The cut-off itself takes the continued fraction; the rational
      // function would give 7.69105700354e-13 there.
      {-7.071, 7.69105695357e-13, 12},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(normal_cdf(c.x), c.p, c.p * std::pow(10.0, 1 - c.digits))
        << "x = " << c.x;
}

struct Reference {
  double x, p;
};

std::vector<Reference> read_reference() {
  std::ifstream in(PEAKRISK_TEST_DATA "/normal_cdf_reference.txt");
  std::vector<Reference> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Reference r{};
    fields >> r.x >> r.p;
    if (fields) rows.push_back(r);
  }
  return rows;
}

// Against 50-digit references from tests/data/make_normal_cdf_reference.py
// (x from -37 to 37 in steps of 1/8, and the doubles around +-7.0709, +-7.071
// and +-7.0711). Measured on this grid, the absolute error is at most 2.2e-16
// everywhere (two units in the last place of results near 1/2). The relative
// error of the lower tail is the approximation's own and depends on where x
// lies: 7e-16 down to -2, 2.5e-13 down to -4, 2.9e-9 at the rational side of
// the cut-off, 8.9e-9 just beyond it where the short continued fraction is
// weakest, then falling to 1.7e-11 by -20 and 1.7e-13 at -37. Each band is
// tested at its measured worst with a little room; a wrong coefficient, a
// changed evaluation order or a misplaced cut-off lands far above.
TEST(NormalCdf, MatchesReferenceValuesAcrossBodyAndTails) {
  const std::vector<Reference> rows = read_reference();
  ASSERT_GT(rows.size(), 600u) << "fixture not found under " PEAKRISK_TEST_DATA;
  struct Band {
    double above, up_to, relative;  // x in (above, up_to]
  };
  const Band bands[] = {
      {-38.0, -20.0, 2e-11},  // continued fraction
      {-20.0, -7.071, 1e-8},  // continued fraction
      {-7.071, -4.0, 3e-9},   // rational function from here on
      {-4.0, -2.0, 3e-13},   {-2.0, 0.0, 1e-15},
  };
  double worst_absolute = 0.0;
  for (const Reference& r : rows) {
    const double p = normal_cdf(r.x);
    const double absolute = std::fabs(p - r.p);
    worst_absolute = std::fmax(worst_absolute, absolute);
    EXPECT_LE(absolute, 2.5e-16) << "x = " << r.x;
    for (const Band& b : bands) {
      if (r.x > b.above && r.x <= b.up_to) {
        EXPECT_LE(absolute / r.p, b.relative) << "x = " << r.x;
      }
    }
  }
  EXPECT_GT(worst_absolute, 0.0) << "the fixture should not match to the last bit";
}

// The paths of lanes.hpp that this processor has; those it lacks reported
// as skipped, with the reason.
std::vector<peakrisk::lane_path> available_paths() {
  std::vector<peakrisk::lane_path> paths;
  for (const peakrisk::lane_path path : peakrisk::every_lane_path) {
    if (peakrisk::has_lane_path(path))
      paths.push_back(path);
    else
      std::printf("skipped the %s path: this processor or build lacks it\n",
                  std::string(peakrisk::lane_path_name(path)).c_str());
  }
  return paths;
}

// The staged form gives normal_cdf's bits on every path, on a dense sweep
// through the body and across both cut-offs, for the special values, and in
// blocks of any length (31 leaves something for every narrower path).
TEST(NormalCdf, StagedFormGivesTheSameBitsOnEveryPath) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> x = {0.0,
                           -0.0,
                           7.071,
                           -7.071,
                           37.0,
                           -37.0,
                           37.5,
                           -38.0,
                           inf,
                           -inf,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::nextafter(7.071, 0.0),
                           -std::nextafter(7.071, 0.0)};
  for (int i = -400000; i <= 400000; ++i) x.push_back(i * 1e-4 + 1e-9 * (i % 7));
  for (const peakrisk::lane_path path : available_paths()) {
    SCOPED_TRACE(std::string(peakrisk::lane_path_name(path)));
    for (const std::size_t count :
         {x.size(), std::size_t{1}, std::size_t{13}, std::size_t{31}}) {
      std::vector<double> p(count + 1, -1.0);
      peakrisk::normal_cdfs(path, static_cast<std::int32_t>(count),
                            peakrisk::dvec{x.data(), -1}, peakrisk::dvec{p.data(), -1});
      for (std::size_t i = 0; i < count; ++i) {
        const double want = normal_cdf(x[i]);
        if (std::isnan(want))
          ASSERT_TRUE(std::isnan(p[i])) << "x = " << x[i];
        else
          ASSERT_EQ(std::memcmp(&p[i], &want, sizeof want), 0) << "x = " << x[i];
      }
      EXPECT_EQ(p[count], -1.0) << "nothing beyond count";
    }
  }
}

// The summed form on every path: the same values, and the sum that adding
// them one by one in index order gives, for blocks all inside the rational
// body (where the sum is formed as the values are) and blocks with
// arguments beyond it.
TEST(NormalCdf, SummedFormAddsTheValuesInIndexOrderOnEveryPath) {
  std::vector<double> body, mixed;
  for (int i = -3000; i <= 3000; ++i) body.push_back(i * 2e-3 + 1e-9 * (i % 5));
  for (int i = -500; i <= 500; ++i) mixed.push_back(i * 0.05);
  for (const peakrisk::lane_path path : available_paths()) {
    SCOPED_TRACE(std::string(peakrisk::lane_path_name(path)));
    for (const auto* x : {&body, &mixed})
      for (const std::size_t count :
           {x->size(), std::size_t{1}, std::size_t{7}, std::size_t{31}}) {
        std::vector<double> p(count + 1), q(count + 1);
        const peakrisk::dvec xv{const_cast<double*>(x->data()), -1};
        peakrisk::normal_cdfs(peakrisk::lane_path::scalar,
                              static_cast<std::int32_t>(count), xv,
                              peakrisk::dvec{p.data(), -1});
        double sum = 0.25;
        peakrisk::normal_cdfs_summed(path, static_cast<std::int32_t>(count), xv,
                                     peakrisk::dvec{q.data(), -1}, &sum);
        double want = 0.25;
        for (std::size_t i = 0; i < count; ++i) {
          ASSERT_EQ(std::memcmp(&q[i], &p[i], sizeof p[i]), 0) << "x = " << (*x)[i];
          want += p[i];
        }
        EXPECT_EQ(std::memcmp(&sum, &want, sizeof want), 0)
            << count << " values from " << x->front();
      }
  }
}

// The risks of a probit line on every path: the line's values left in t and
// the risks and their sum as the loop of products and the scalar summed form
// give them, for lines whose probits stay in the body and one that leaves it.
TEST(NormalCdf, ProbitRisksAreTheLinesValuesThenTheSummedFormOnEveryPath) {
  std::vector<double> logs;
  for (int i = 0; i <= 1030; ++i) logs.push_back(-1.0 + 3.0 * i / 1030 + 1e-9 * (i % 3));
  struct line {
    double slope, intercept;
  } lines[] = {{2.1, -5.8}, {-0.7, 0.3}, {9.0, -1.0}};
  for (const peakrisk::lane_path path : available_paths())
    for (const line l : lines)
      for (const std::size_t count : {logs.size(), std::size_t{1}, std::size_t{31}}) {
        std::vector<double> want_t(logs.begin(), logs.begin() + static_cast<long>(count));
        for (double& t : want_t) t = t * l.slope + l.intercept;
        std::vector<double> want_p(count);
        double want_sum = 0.5;
        peakrisk::normal_cdfs_summed(peakrisk::lane_path::scalar,
                                     static_cast<std::int32_t>(count),
                                     peakrisk::dvec{want_t.data(), -1},
                                     peakrisk::dvec{want_p.data(), -1}, &want_sum);
        std::vector<double> t(logs.begin(), logs.begin() + static_cast<long>(count));
        std::vector<double> p(count);
        double sum = 0.5;
        peakrisk::probit_risks_summed(path, static_cast<std::int32_t>(count),
                                      peakrisk::dvec{t.data(), -1}, l.slope, l.intercept,
                                      peakrisk::dvec{p.data(), -1}, &sum);
        const std::string how = std::string(peakrisk::lane_path_name(path)) + ", slope " +
                                std::to_string(l.slope) + ", " + std::to_string(count);
        EXPECT_EQ(std::memcmp(t.data(), want_t.data(), count * sizeof(double)), 0) << how;
        EXPECT_EQ(std::memcmp(p.data(), want_p.data(), count * sizeof(double)), 0) << how;
        EXPECT_EQ(std::memcmp(&sum, &want_sum, sizeof sum), 0) << how;
      }
}

}  // namespace
