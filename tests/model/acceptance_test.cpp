#include "peakrisk/model/acceptance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "peakrisk/input/site.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/random/uniform.hpp"
#include "support/guarded.hpp"

namespace {

using namespace peakrisk;
using peakrisk_test::guarded;

constexpr std::int32_t top = largest_table_value;

struct acceptance_case {
  std::string what;
  std::vector<double> record;  // sorted, 36 values
  double lo, hi;               // when NaN: chosen by the test below
};

// A record with ties, a run of equal peaks at the threshold and a wide gap.
std::vector<double> tied_record() {
  std::vector<double> v;
  for (int j = 1; j <= 36; ++j) v.push_back(j <= 10 ? 2.0 : j <= 20 ? 2.0 + j : 40.0 + j);
  for (int j = 30; j <= 33; ++j) v[static_cast<std::size_t>(j - 1)] = 71.0;
  return v;
}

std::vector<double> spread_record() {
  std::vector<double> v;
  for (int j = 1; j <= 36; ++j) v.push_back(0.37 * j * j + 1.0 / j);
  return v;
}

double q(const guarded& x, double scale, std::int64_t v) {
  return peak_quantile(36, 3, x.p, scale, uniform01_of(static_cast<std::int32_t>(v)));
}

bool accepted(const guarded& x, double scale, double lo, double hi, std::int64_t v) {
  const double c = q(x, scale, v);
  return c >= lo && c <= hi;
}

// The range decides like the direct test: on both sides of each bound, at the
// extreme table values and on a spread of values between.
void expect_range_decides_as_direct(const guarded& x, double lo, double hi,
                                    const std::string& what) {
  const double scale = tail_scale(36, 3, x.p);
  const value_range r = accepted_values(36, 3, x.p, scale, lo, hi);
  std::vector<std::int64_t> probes = {1, 2, top - 1, top};
  for (std::int64_t edge : {std::int64_t{r.first}, std::int64_t{r.last}})
    for (std::int64_t d = -300; d <= 300; ++d) probes.push_back(edge + d);
  for (std::int64_t v = 1; v <= top; v += 9999991) probes.push_back(v);
  for (const std::int64_t v : probes) {
    if (v < 1 || v > top) continue;
    ASSERT_EQ(v >= r.first && v <= r.last, accepted(x, scale, lo, hi, v))
        << what << ": v " << v << " gives " << q(x, scale, v) << ", range " << r.first
        << ".." << r.last;
  }
}

TEST(Acceptance, RangeDecidesLikeTheDirectTest) {
  const guarded spread(spread_record()), tied(tied_record());
  const double spread_scale = tail_scale(36, 3, spread.p);
  const double tail_start = spread.p[33];
  struct bounds {
    const char* what;
    const guarded& x;
    double lo, hi;
  };
  const bounds cases[] = {
      {"whole range", spread, 0.0, 1e300},
      {"low bound in the anchor segment", spread, 0.05, 1e300},
      {"bounds exactly on peaks", spread, spread.p[4], spread.p[20]},
      {"bounds exactly on tied peaks", tied, 2.0, 71.0},
      {"bound exactly at the threshold", spread, tail_start, tail_start},
      {"both bounds in the tail", spread, tail_start + 0.3 * spread_scale,
       tail_start + 9.0 * spread_scale},
      {"low bound at the largest reachable value", spread, q(spread, spread_scale, top),
       1e300},
      {"min = max on a reachable value", spread, q(spread, spread_scale, 123456789),
       q(spread, spread_scale, 123456789)},
      {"interval below everything", spread, 0.0, q(spread, spread_scale, 1) / 2},
      {"interval above everything", spread, 1e6, 2e6},
      {"ties: interval inside a flat run", tied, 2.0, 2.0},
      {"ties: interval in a gap between runs", tied, 60.0, 70.0},
  };
  for (const bounds& c : cases) expect_range_decides_as_direct(c.x, c.lo, c.hi, c.what);
}

// An interval narrower than the gap between two neighbouring concentrations
// lies inside the range of the distribution and still holds no table value.
TEST(Acceptance, IntervalBetweenNeighbouringConcentrationsHoldsNoValue) {
  const guarded x(spread_record());
  const double scale = tail_scale(36, 3, x.p);
  for (std::int64_t v :
       {std::int64_t{1000}, std::int64_t{1500000000}, std::int64_t{top - 300}}) {
    const double a = q(x, scale, v), b = q(x, scale, v + 1);
    ASSERT_LT(a, b);
    const double mid = a + (b - a) / 2;
    ASSERT_TRUE(mid > a && mid < b);
    const value_range r = accepted_values(36, 3, x.p, scale, mid, mid);
    EXPECT_TRUE(holds_no_value(r)) << v;
    EXPECT_EQ(accepted_fraction(r), 0.0);
    const value_range just = accepted_values(36, 3, x.p, scale, mid, b);
    EXPECT_EQ(just.first, v + 1);
    EXPECT_GE(just.last, v + 1);
  }
}

TEST(Acceptance, NanBoundsAcceptNothing) {
  const guarded x(spread_record());
  const double scale = tail_scale(36, 3, x.p);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(holds_no_value(accepted_values(36, 3, x.p, scale, nan, 10.0)));
  EXPECT_TRUE(holds_no_value(accepted_values(36, 3, x.p, scale, 1.0, nan)));
}

TEST(Acceptance, FractionIsTheCountOverAllTableValues) {
  EXPECT_EQ(accepted_fraction({1, top}), 1.0);
  EXPECT_EQ(accepted_fraction({7, 7}), 1.0 / 2147483646.0);
  EXPECT_EQ(accepted_fraction({5, 4}), 0.0);
  EXPECT_EQ(accepted_fraction({1, top / 2}), 0.5);
}

// The argument of the header, checked value by value where it could fail:
// around every joint of the body (t = j) and the start of the tail, for
// records with ties, a zero-width first gap and very unequal gaps.
TEST(Acceptance, QuantileNeverFallsFromOneTableValueToTheNext) {
  std::vector<double> steep = spread_record();
  steep[34] = 1e9;
  steep[35] = 1e12;
  std::vector<double> tiny_first(36, 0.0);
  for (int j = 0; j < 36; ++j)
    tiny_first[static_cast<std::size_t>(j)] = 1e-300 * (j + 1) + (j > 0 ? 1.0 : 0.0);
  for (const std::vector<double>& record :
       {spread_record(), tied_record(), steep, tiny_first}) {
    const guarded x(record);
    const double scale = tail_scale(36, 3, x.p);
    for (std::int32_t j = 1; j <= 33; ++j) {
      const auto joint = static_cast<std::int64_t>(j / 36.0 / uniform01_smallest);
      double previous = q(x, scale, joint - 2000);
      for (std::int64_t v = joint - 1999; v <= joint + 2000; ++v) {
        const double c = q(x, scale, v);
        ASSERT_GE(c, previous) << "joint " << j << ", v " << v;
        previous = c;
      }
    }
  }
}

}  // namespace

// The header's argument at the start of the tail, for every record length
// that a site file may give and every tail: the last table value of the
// body gives at most x[n-k] plus d e (d = x[n-k+1] - x[n-k], e = t - (n-k)
// when t reaches n - k, else 0), the first of the tail x[n-k] - scale L with
// L < 0 and scale >= d / k (up to its rounding), so the tail cannot fall
// below the body when -L (1 - 2^-52) >= k e.
TEST(Acceptance, TailStartsAboveTheBodyForEveryRecordLengthAndTail) {
  constexpr std::int32_t longest = max_site_peaks;
  std::atomic<std::int32_t> next{3};
  std::vector<std::string> failures;
  std::mutex failed;
  auto check_lengths = [&] {
    for (std::int32_t n; (n = next.fetch_add(1)) <= longest;)
      for (std::int32_t k = 1; k <= n - 2; ++k) {
        const double p = 1.0 - static_cast<double>(k) / static_cast<double>(n);
        auto v = static_cast<std::int32_t>(p / uniform01_smallest);
        while (v > 1 && uniform01_of(v) > p) --v;
        while (uniform01_of(v + 1) <= p) ++v;
        const double t = n * uniform01_of(v);
        const auto j = static_cast<std::int32_t>(t);
        const double e = j == n - k ? t - j : 0.0;
        const double log = portable_log((1.0 - uniform01_of(v + 1)) * n / k);
        if (j <= n - k && log < 0.0 && -log * (1.0 - 0x1p-52) >= k * e) continue;
        const std::lock_guard<std::mutex> lock(failed);
        failures.push_back("n " + std::to_string(n) + ", k " + std::to_string(k));
      }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
    threads.emplace_back(check_lengths);
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(failures.empty())
      << failures.size() << " failures, the first " << failures.front();
}
