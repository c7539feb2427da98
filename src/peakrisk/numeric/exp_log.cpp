#include "peakrisk/numeric/exp_log.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "peakrisk/numeric/internal/exp_log_core.hpp"
#include "peakrisk/numeric/internal/exp_log_lanes.hpp"
#include "peakrisk/numeric/internal/exp_log_rows_sse2.hpp"
#include "peakrisk/numeric/internal/exp_log_wide.hpp"
#include "peakrisk/numeric/internal/lanes_sse2.hpp"

namespace peakrisk {

namespace {

// y 2^m for y in [0.99, 2): exact unless the result is subnormal.
double scaled(double y, int m) {
  if (m > 1023) return (y * 2.0) * from_bits(std::uint64_t{2046} << 52);
  if (m < -1021)
    return (y * from_bits(static_cast<std::uint64_t>(m + 1000 + 1023) << 52)) *
           from_bits(std::uint64_t{23} << 52);  // 2^-1000
  return y * from_bits(static_cast<std::uint64_t>(m + 1023) << 52);
}

// NaN, 0, negative or +inf: what the logarithms return for it; otherwise 0
// with *ordinary set.
double log_special(double x, bool* ordinary) {
  *ordinary = false;
  if (x != x) return x + x;
  if (x == 0.0) return -infinity;
  if (x < 0.0) return not_a_number;
  if (x == infinity) return x;
  *ordinary = true;
  return 0.0;
}

}  // namespace

double portable_exp(double x) {
  if (x != x) return x + x;
  if (x > exp_overflow) return infinity;
  if (x < exp_underflow) return 0.0;
  int m;
  double hi, lo;
  exp_parts<double>(x, 0.0, &m, &hi, &lo);
  return scaled(hi + lo, m);
}

double portable_log(double x) {
  bool ordinary;
  const double special = log_special(x, &ordinary);
  if (!ordinary) return special;
  double hi, lo;
  log_parts<double>(x, &hi, &lo);
  return hi + lo;
}

double portable_log10(double x) {
  bool ordinary;
  const double special = log_special(x, &ordinary);
  if (!ordinary) return special;
  return log10_of<double>(x);
}

double portable_log1p(double x) {
  if (x != x) return x + x;
  if (x == 0.0) return x;  // keeps the sign of zero
  if (x < -1.0) return not_a_number;
  if (x == -1.0) return -infinity;
  if (x == infinity) return x;
  // 1 + x = u + v exactly; log(u + v) = log(u) + v / u to within (v/u)^2.
  double u, v, hi, lo;
  two_sum<double>(1.0, x, &u, &v);
  log_parts<double>(u, &hi, &lo);
  return hi + (lo + v / u);
}

double portable_expm1(double x) {
  if (x != x) return x + x;
  if (x == 0.0) return x;  // keeps the sign of zero
  if (x > exp_overflow) return infinity;
  // e^x is at most 2^-54 below -37.5, so -1 + e^x rounds to -1.
  if (x < -40.0) return -1.0;
  const double a = std::fabs(x);
  if (a < 0x1p-9) {
    // x + x^2 (1/2 + x/6 + ... + x^4/720): the first omitted term is below
    // 2^-66 |x|, the sum's rounding error below 2^-62 |x|.
    const double xx = x * x;
    const double q = xx * ((0.5 + x * (1.0 / 6)) +
                           xx * ((1.0 / 24 + x * (1.0 / 120)) + xx * (1.0 / 720)));
    return x + q;
  }
  // e^x = 2^m (hi + lo) to about 2^-68; 2^m hi - 1 summed exactly, the rest
  // added once. Cancellation costs at most 9 bits (|e^x - 1| > 2^-9 e^x
  // here), so about 2^-59 relative before the final rounding.
  int m;
  double hi, lo;
  exp_parts<double>(x, 0.0, &m, &hi, &lo);
  double s, e;
  two_sum<double>(scaled(hi, m), -1.0, &s, &e);
  return s + (e + scaled(lo, m));
}

double portable_pow(double x, double y) {
  if (x != x || y != y) return x + y;
  if (y == 0.0 || x == 1.0) return 1.0;
  if (!(x > 0.0)) return not_a_number;
  if (x == infinity) return y > 0.0 ? infinity : 0.0;
  if (std::fabs(y) == infinity) return (x > 1.0) == (y > 0.0) ? infinity : 0.0;
  // y log(x) = t + t_lo to about 2^-100 relative (Dekker's product of y
  // and hi from the 26-bit halves).
  double hi, lo, yh, yl, hh, hl;
  log_parts<double>(x, &hi, &lo);
  split<double>(y, &yh, &yl);
  split<double>(hi, &hh, &hl);
  const double t = y * hi;
  const double t_lo = (((yh * hh - t) + yh * hl + yl * hh) + yl * hl) + y * lo;
  if (t > exp_overflow) return infinity;
  if (t < exp_underflow) return 0.0;
  int m;
  double eh, el;
  exp_parts<double>(t, t_lo, &m, &eh, &el);
  return scaled(eh + el, m);
}

double portable_tanh(double x) {
  if (x != x) return x + x;
  const double a = std::fabs(x);
  if (a > 22.0) return std::copysign(1.0, x);  // tanh rounds to 1 beyond 19.1
  if (a < 0x1p-28) return x;                   // x^3 / 3 is below half an ulp
  // tanh(a) = em / (em + 2) with em = exp(2a) - 1, formed from the parts
  // so that it keeps its relative accuracy for small a.
  int m;
  double hi, lo;
  exp_parts<double>(2.0 * a, 0.0, &m, &hi, &lo);
  const double big = scaled(hi, m), small = scaled(lo, m);
  const double em = (big - 1.0) + small;
  return std::copysign(em / (em + 2.0), x);
}

double portable_atanh(double x) {
  if (x != x) return x + x;
  const double a = std::fabs(x);
  if (a > 1.0) return not_a_number;
  if (a == 1.0) return std::copysign(infinity, x);
  if (a < 0x1p-28) return x;  // x^3 / 3 is below half an ulp
  return std::copysign(0.5 * portable_log1p(2.0 * a / (1.0 - a)), x);
}

double sum_error(double a, double b) {
  double s, e;
  two_sum<double>(a, b, &s, &e);
  return e;
}

double product_error(double a, double b) {
  double ah, al, bh, bl;
  split<double>(a, &ah, &al);
  split<double>(b, &bh, &bl);
  // ah bh - p is exact, and so are the cross products (26 + 27 bits); al bl
  // (27 + 27 bits, below 2^-50 |a b|) may round.
  const double p = a * b;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

namespace {

constexpr int widest_lanes() {
#if defined(__SSE2__)
  return 4;
#else
  return 1;
#endif
}

// An array form over x[1..count] on Lanes lanes of SSE2: blocks(1, V{}) runs
// the blocks of its lanes and returns the first i it left, one(x) does the
// rest.
template <int Lanes, class Blocks>
void over_lanes(std::int32_t count, dvec x, dvec y, double (*one)(double),
                [[maybe_unused]] Blocks blocks) {
  std::int32_t i = 1;
#if defined(__SSE2__)
  if constexpr (Lanes == 2) i = blocks(1, d2{});
  if constexpr (Lanes == 4) i = blocks(1, twin<d2>{});
#endif
  for (; i <= count; ++i) y[i] = one(x[i]);
}

// over_lanes at a width chosen at run time; false, and nothing written, for
// a width the build does not have.
template <class Blocks>
bool over_chosen_lanes(int lanes, std::int32_t count, dvec x, dvec y,
                       double (*one)(double), Blocks blocks) {
  if (lanes == 1) {
    over_lanes<1>(count, x, y, one, blocks);
    return true;
  }
  if constexpr (widest_lanes() == 4) {
    if (lanes == 2) over_lanes<2>(count, x, y, one, blocks);
    if (lanes == 4) over_lanes<4>(count, x, y, one, blocks);
    return lanes == 2 || lanes == 4;
  }
  return false;
}

// The blocks of the wider paths, from a first i to count.
using wide_blocks = std::int32_t (*)(std::int32_t, std::int32_t, dvec, dvec);

// An array form on a path: its own blocks from i = 1, then SSE2's two pairs
// for what is left of a wider path (fewer values than one of its blocks),
// then one(x) for the last few.
template <class Blocks>
void over_path(lane_path path, std::int32_t count, dvec x, dvec y, double (*one)(double),
               [[maybe_unused]] Blocks blocks, [[maybe_unused]] wide_blocks avx2,
               [[maybe_unused]] wide_blocks avx512) {
  std::int32_t i = 1;
#if defined(PEAKRISK_WIDE_LANES)
  if (path == lane_path::avx512) i = avx512(i, count, x, y);
  if (path == lane_path::avx2) i = avx2(i, count, x, y);
#endif
#if defined(__SSE2__)
  if (path != lane_path::scalar) i = blocks(i, twin<d2>{});
#endif
  for (; i <= count; ++i) y[i] = one(x[i]);
}

auto exps_blocks(std::int32_t count, dvec x, dvec y) {
  return [=](std::int32_t first, auto v) {
    return exps_in_blocks<decltype(v)>(first, count, x, y);
  };
}

auto logs_blocks(std::int32_t count, dvec x, dvec y) {
  return [=](std::int32_t first, auto v) {
    return logs_in_blocks<decltype(v)>(first, count, x, y);
  };
}

auto log10s_blocks(std::int32_t count, dvec x, dvec y) {
  return [=](std::int32_t first, auto v) {
    return log10s_in_blocks<decltype(v)>(first, count, x, y);
  };
}

}  // namespace

bool portable_exps_lanes(int lanes, std::int32_t count, dvec x, dvec y) {
  return over_chosen_lanes(lanes, count, x, y, portable_exp, exps_blocks(count, x, y));
}

bool portable_logs_lanes(int lanes, std::int32_t count, dvec x, dvec y) {
  return over_chosen_lanes(lanes, count, x, y, portable_log, logs_blocks(count, x, y));
}

bool portable_log10s_lanes(int lanes, std::int32_t count, dvec x, dvec y) {
  return over_chosen_lanes(lanes, count, x, y, portable_log10,
                           log10s_blocks(count, x, y));
}

void portable_exps(lane_path path, std::int32_t count, dvec x, dvec y) {
  over_path(path, count, x, y, portable_exp, exps_blocks(count, x, y), exps_avx2,
            exps_avx512);
}

void portable_logs(lane_path path, std::int32_t count, dvec x, dvec y) {
  over_path(path, count, x, y, portable_log, logs_blocks(count, x, y), logs_avx2,
            logs_avx512);
}

void portable_log10s(lane_path path, std::int32_t count, dvec x, dvec y) {
  over_path(path, count, x, y, portable_log10, log10s_blocks(count, x, y), log10s_avx2,
            log10s_avx512);
}

void portable_exps(std::int32_t count, dvec x, dvec y) {
  portable_exps(widest_lane_path(), count, x, y);
}

void portable_logs(std::int32_t count, dvec x, dvec y) {
  portable_logs(widest_lane_path(), count, x, y);
}

void portable_log10s(std::int32_t count, dvec x, dvec y) {
  portable_log10s(widest_lane_path(), count, x, y);
}

}  // namespace peakrisk
