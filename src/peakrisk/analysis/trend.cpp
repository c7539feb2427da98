/*
 * Tests whether peaks rise or fall with the years, and how steeply, by comparing pairs of
 * observations. mann_kendall scores the pairs, takes the slope from sen_slope and adjusts the
 * variance with the tie sums of both series. sen_slope first counts the usable pairs and finds
 * their extreme slopes, then either stores the slopes for selection or hands the extremes to
 * ranked_slope as the bracket of a bisection. The series are indexed from 1, and the work grows
 * with the square of n.
 */
#include "peakrisk/analysis/trend.hpp"

#include <cmath>
#include <cstring>

#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/numeric/select.hpp"
#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/random/normal_cdf.hpp"

namespace peakrisk {

namespace {

// The tie sums of v[1..n]: sum m(m-1), sum m(m-1)(m-2), sum m(m-1)(2m+5).
struct tie_sums {
  double m1 = 0.0, m2 = 0.0, v = 0.0;
};

// Sorts a copy, since the caller's series must keep its pairing with the other one, then walks the
// runs of equal values. Values 1, 1, 1, 2 give a run with m = 3, adding 6, 6 and 66; a run of one
// adds nothing.
tie_sums ties_of(std::int32_t n, dvec v) {
  owned_dvector s(1, n);
  for (std::int32_t i = 1; i <= n; ++i) s[i] = v[i];
  sort(static_cast<std::uint32_t>(n), s.get());
  tie_sums t;
  std::int32_t i = 1;
  while (i <= n) {
    std::int32_t j = i;
    while (j < n && s[j + 1] == s[i]) ++j;
    const double m = j - i + 1;
    t.m1 += m * (m - 1.0);
    t.m2 += m * (m - 1.0) * (m - 2.0);
    t.v += m * (m - 1.0) * (2.0 * m + 5.0);
    i = j + 1;
  }
  return t;
}

int sign(double v) {
  return (v > 0.0) - (v < 0.0);
}

// The doubles in their order as integers.
std::int64_t key_of(double v) {
  // The bits of negative doubles grow with magnitude, so the magnitude is negated to restore
  // numeric order. Both zeros get key 0.
  std::int64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b < 0 ? -(b & 0x7fffffffffffffffll) : b;
}
double value_of(std::int64_t k) {
  const std::int64_t b =
      k < 0 ? ((-k) | static_cast<std::int64_t>(0x8000000000000000ull)) : k;
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// The r-th smallest slope (1-based) without storing them: the smallest
// double key whose count of slopes at or below it reaches r.
double ranked_slope(std::int32_t n, dvec t, dvec x, std::int64_t r, double lo,
                    double hi) {
  std::int64_t a = key_of(lo),
               b = key_of(hi);  // count(a) < r <= count(b) after the first
  auto count = [&](double theta) {
    std::int64_t c = 0;
    for (std::int32_t i = 1; i <= n; ++i)
      for (std::int32_t j = i + 1; j <= n; ++j)
        if (t[j] != t[i]) c += (x[j] - x[i]) / (t[j] - t[i]) <= theta;
    return c;
  };
  // lo is the smallest slope, so this settles ties at the minimum; past it, the count at a stays
  // below r and the count at b reaches r throughout the halving.
  if (count(lo) >= r) return lo;
  // The keys' difference can exceed the signed range: taken unsigned.
  while (static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) > 1) {
    const std::int64_t m =
        a + static_cast<std::int64_t>(
                (static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a)) / 2);
    if (count(value_of(m)) >= r)
      b = m;
    else
      a = m;
  }
  // The count steps up only at a slope, so the smallest double that reaches r equals one.
  return value_of(b);
}

}  // namespace

double sen_slope(std::int32_t n, dvec years, dvec peaks) {
  std::int64_t pairs = 0;
  double lo = 0.0, hi = 0.0;
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t j = i + 1; j <= n; ++j)
      if (years[j] != years[i]) {
        const double v = (peaks[j] - peaks[i]) / (years[j] - years[i]);
        lo = pairs == 0 || v < lo ? v : lo;
        hi = pairs == 0 || v > hi ? v : hi;
        ++pairs;
      }
  if (pairs == 0) return 0.0;
  // The two middle ranks: 5 pairs give 3 and 3, 6 pairs give 3 and 4.
  const std::int64_t r1 = (pairs + 1) / 2, r2 = pairs / 2 + 1;
  // With distinct years, n = 2897 is the first to exceed this. Below the limit the pair count also
  // fits the 32-bit casts.
  constexpr std::int64_t kept_limit = std::int64_t{1} << 22;
  if (pairs > kept_limit) {
    const double a = ranked_slope(n, years, peaks, r1, lo, hi);
    const double b = r2 == r1 ? a : ranked_slope(n, years, peaks, r2, lo, hi);
    return 0.5 * (a + b);
  }
  owned_dvector slopes(1, static_cast<std::int32_t>(pairs));
  std::int32_t k = 0;
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t j = i + 1; j <= n; ++j)
      if (years[j] != years[i])
        slopes[++k] = (peaks[j] - peaks[i]) / (years[j] - years[i]);
  const std::int32_t ranks[2] = {static_cast<std::int32_t>(r1),
                                 static_cast<std::int32_t>(r2)};
  double values[2];
  select_ranks(static_cast<std::uint32_t>(pairs), slopes.get(), ranks, 2, values);
  return 0.5 * (values[0] + values[1]);
}

trend_result mann_kendall(std::int32_t n, dvec years, dvec peaks) {
  trend_result r;
  r.n = n;
  if (n < 2) return r;
  std::int64_t s = 0;
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t j = i + 1; j <= n; ++j)
      s += sign(peaks[j] - peaks[i]) * sign(years[j] - years[i]);
  // Set before the early returns below, so the slope is reported even when the test is not
  // defined.
  r.sen_slope = sen_slope(n, years, peaks);
  const tie_sums tx = ties_of(n, peaks), tt = ties_of(n, years);
  const double nn = n;
  const double n0 = nn * (nn - 1.0) / 2.0;
  const double dx = n0 - tx.m1 / 2.0, dt = n0 - tt.m1 / 2.0;
  if (!(dx > 0.0) || !(dt > 0.0)) return r;
  double v = (nn * (nn - 1.0) * (2.0 * nn + 5.0) - tx.v - tt.v) / 18.0 +
             tx.m1 * tt.m1 / (2.0 * nn * (nn - 1.0));
  if (n > 2) v += tx.m2 * tt.m2 / (9.0 * nn * (nn - 1.0) * (nn - 2.0));
  r.s = static_cast<double>(s);
  r.variance = v;
  r.kendall_tau = r.s / std::sqrt(dx * dt);
  if (!(v > 0.0)) return r;
  r.defined = true;
  // Moves S one step toward zero: S = 1 gives z = 0 and so p = 1.
  r.z = (r.s - sign(r.s)) / std::sqrt(v);
  const double p = 2.0 * normal_cdf(-std::fabs(r.z));
  r.p_value = p < 1.0 ? p : 1.0;
  return r;
}

}  // namespace peakrisk
