// The families' array draws on every path of numeric/lanes.hpp give the
// one-value draw's bits, year by year: from uniforms and from table values,
// the years and their log10, over intervals in the body and far in either
// tail, GEV shapes on both bounds, near 0 (its series) and on either side.
// A count that no block width divides leaves a remainder to each width.
// And every fit on every path: the scalar path's parameters and likelihood.
#include "peakrisk/numeric/lanes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "families/reference.hpp"
#include "peakrisk/families/family.hpp"
#include "peakrisk/numeric/views.hpp"
#include "peakrisk/random/uniform.hpp"

namespace {

using namespace peakrisk;

struct draw_case {
  family f;
  double p0, p1, p2;  // the table's parameters, in its order
  double lo, hi;
};

// Each family in its body, far in its upper tail (where only the survival
// function keeps digits), low in its lower tail and over a wide interval.
const draw_case cases[] = {
    {family::lognormal, 3.5, 0.4, 0.0, 5.0, 400.0},
    {family::lognormal, 3.5, 0.4, 0.0, 250.0, 400.0},
    {family::lognormal, 3.5, 0.4, 0.0, 0.01, 2.0},
    {family::lognormal, 1.0, 2.5, 0.0, 1e-6, 1e9},
    {family::weibull, 2.5, 40.0, 0.0, 5.0, 400.0},
    {family::weibull, 2.5, 40.0, 0.0, 150.0, 400.0},
    {family::weibull, 0.7, 40.0, 0.0, 1e-4, 1.0},
    {family::gumbel, 35.0, 8.0, 0.0, 5.0, 400.0},
    {family::gumbel, 35.0, 8.0, 0.0, 200.0, 400.0},
    {family::gumbel, 35.0, 8.0, 0.0, 0.5, 15.0},
    {family::gev, 35.0, 8.0, 0.2, 5.0, 400.0},
    {family::gev, 35.0, 8.0, 0.2, 500.0, 1e5},
    {family::gev, 35.0, 8.0, -0.3, 5.0, 61.0},
    {family::gev, 35.0, 8.0, 0.5, 1.0, 1e6},
    {family::gev, 35.0, 8.0, -0.5, 20.0, 50.0},
    {family::gev, 35.0, 8.0, 1e-9, 5.0, 400.0},
    {family::gev, 35.0, 8.0, -3e-4, 5.0, 400.0},
    {family::gev, 35.0, 8.0, 0.04, 10.0, 120.0},
};

std::string name_of(const draw_case& c) {
  return std::string(row_of(c.f).name) + " (" + std::to_string(c.p0) + ", " +
         std::to_string(c.p1) + ", " + std::to_string(c.p2) + ") on [" +
         std::to_string(c.lo) + ", " + std::to_string(c.hi) + "]";
}

family_interval interval_of(const draw_case& c) {
  family_fit fit;
  fit.id = c.f;
  fit.n = 20;
  fit.parameters[0] = c.p0;
  fit.parameters[1] = c.p1;
  fit.parameters[2] = c.p2;
  return truncate(fit, c.lo, c.hi);
}

constexpr std::int32_t count = 203;

// Table values over the whole table, its ends and the capped top among them.
std::vector<std::int32_t> table_values() {
  std::vector<std::int32_t> v(count);
  for (std::int32_t i = 0; i < count; ++i)
    v[i] = static_cast<std::int32_t>(1 + (largest_table_value - 1.0) * i / (count - 1));
  v[1] = 2;
  v[count - 2] = largest_table_value - 100;
  return v;
}

// Uniforms over (0, 1), the extremes a double allows among them.
std::vector<double> uniforms() {
  std::vector<double> u(count);
  for (std::int32_t i = 0; i < count; ++i) u[i] = (i + 0.5) / count;
  u[0] = 0x1p-53;
  u[1] = 0x1p-30;
  u[count - 1] = 1.0 - 0x1p-53;
  u[count - 2] = 1.0 - 0x1p-30;
  return u;
}

// The first year whose bits differ from want's, or -1.
int first_difference(const std::vector<double>& got, const std::vector<double>& want) {
  for (std::size_t i = 0; i < want.size(); ++i)
    if (std::bit_cast<std::uint64_t>(got[i]) != std::bit_cast<std::uint64_t>(want[i]))
      return static_cast<int>(i);
  return -1;
}

TEST(FamilyDrawLanes, EveryPathGivesTheOneValueBits) {
  const std::vector<double> u = uniforms();
  const std::vector<std::int32_t> values = table_values();
  int paths = 0;
  for (const lane_path path : every_lane_path) {
    if (!has_lane_path(path)) continue;
    ++paths;
    for (const draw_case& c : cases) {
      const family_interval t = interval_of(c);
      ASSERT_FALSE(t.empty) << name_of(c);
      std::vector<double> want(count), want10(count), from_values(count),
          from_values10(count);
      for (std::int32_t i = 0; i < count; ++i) {
        want[i] = draw(t, u[i]);
        want10[i] = draw_log10(t, u[i]);
        from_values[i] = draw(t, uniform01_of(values[i]));
        from_values10[i] = draw_log10(t, uniform01_of(values[i]));
        ASSERT_TRUE(want[i] >= c.lo && want[i] <= c.hi) << name_of(c) << " u " << u[i];
        ASSERT_TRUE(std::isfinite(want10[i])) << name_of(c) << " u " << u[i];
      }
      const std::string how = std::string(lane_path_name(path)) + ": " + name_of(c);
      std::vector<double> in(u), x(count), x10(count);
      draws(path, t, count, convert_dvector(in.data(), 1, count),
            convert_dvector(x.data(), 1, count));
      draws_log10(path, t, count, convert_dvector(in.data(), 1, count),
                  convert_dvector(x10.data(), 1, count));
      EXPECT_EQ(first_difference(x, want), -1) << how << ", the years";
      EXPECT_EQ(first_difference(x10, want10), -1) << how << ", their log10";
      // In place, as the run draws them.
      draws_log10(path, t, count, convert_dvector(in.data(), 1, count),
                  convert_dvector(in.data(), 1, count));
      EXPECT_EQ(first_difference(in, want10), -1) << how << ", in place";
      std::vector<std::int32_t> v(values);
      draws(path, t, count, convert_ivector(v.data(), 1, count),
            convert_dvector(x.data(), 1, count));
      draws_log10(path, t, count, convert_ivector(v.data(), 1, count),
                  convert_dvector(x10.data(), 1, count));
      EXPECT_EQ(first_difference(x, from_values), -1) << how << ", from table values";
      EXPECT_EQ(first_difference(x10, from_values10), -1)
          << how << ", their log10 from table values";
    }
  }
  EXPECT_GE(paths, 2) << "the scalar path and SSE2 at least";
}

TEST(FamilyFitLanes, EveryPathGivesTheScalarFit) {
  for (const char* name :
       {"riverside", "trend24", "short8", "long80", "resample36", "ties12"}) {
    std::vector<double> xs = peakrisk_test::family_sample(name);
    const std::int32_t n = static_cast<std::int32_t>(xs.size());
    const dvec x = convert_dvector(xs.data(), 1, n);
    for (family f : {family::lognormal, family::weibull, family::gumbel, family::gev}) {
      const family_fit want = fit_family(lane_path::scalar, f, n, x);
      for (const lane_path path : every_lane_path) {
        if (!has_lane_path(path)) continue;
        const family_fit got = fit_family(path, f, n, x);
        const std::string how =
            std::string(lane_path_name(path)) + ": " + row_of(f).name + " of " + name;
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(std::bit_cast<std::uint64_t>(got.parameters[k]),
                    std::bit_cast<std::uint64_t>(want.parameters[k]))
              << how << ", parameter " << k;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got.log_likelihood),
                  std::bit_cast<std::uint64_t>(want.log_likelihood))
            << how;
        EXPECT_EQ(got.flags, want.flags) << how;
        EXPECT_EQ(got.iterations, want.iterations) << how;
      }
    }
  }
}

}  // namespace
