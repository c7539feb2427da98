// The cores of exp_log.cpp's exponential and logarithms, as templates over
// the lane type V: double for one value, a type of the array forms' lanes
// for several (lanes_sse2.hpp, lanes_avx2.hpp, lanes_avx512.hpp, and their
// twins). Every instantiation runs the same operations in the same order,
// each an IEEE operation on each lane, so a value's result is the same bits
// on every path. A lane type brings its arithmetic, tests and bit
// operations from its header, and its table look-ups (exp_table, log_table,
// log10_table) from the file of its instruction set.
//
// Everything here has internal linkage: each translation unit that includes
// it compiles its own copy for its own instruction set. A shared copy (an
// inline function of external linkage) would let the linker keep one
// compiled for the wider instructions and call it on every path, where a
// processor without them would stop. Not installed.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/exp_log_tables.inc"
#include "peakrisk/numeric/internal/twin.hpp"

namespace peakrisk {

namespace {  // NOLINT(google-build-namespaces): see above

using namespace exp_log_tables;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double smallest_normal = std::numeric_limits<double>::min();
constexpr double largest = std::numeric_limits<double>::max();
// exp(x) is above the largest double beyond this, below half the smallest
// subnormal before the other.
constexpr double exp_overflow = 0x1.62e42fefa39efp+9;    // 709.782712893384
constexpr double exp_underflow = -0x1.74910d52d3051p+9;  // -745.1332191019411

inline std::uint64_t bits_of(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline double from_bits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

inline double negated(double a) {
  return -a;
}
// a with its last 27 bits cleared: its first 26 significant bits.
inline double high_bits(double a) {
  return from_bits(bits_of(a) & ~((std::uint64_t{1} << 27) - 1));
}

// s + e = a + b exactly.
template <class V>
[[gnu::always_inline]] inline void two_sum(V a, V b, V* s, V* e) {
  *s = a + b;
  const V bb = *s - a;
  *e = (a - (*s - bb)) + (b - bb);
}

// The same when |a| >= |b|.
template <class V>
[[gnu::always_inline]] inline void fast_two_sum(V a, V b, V* s, V* e) {
  *s = a + b;
  *e = b - (*s - a);
}

// a = hi + lo exactly, hi with the first 26 significant bits of a (so that
// the product of two such is exact) and lo the remaining 27.
template <class V>
[[gnu::always_inline]] inline void split(V a, V* hi, V* lo) {
  *hi = high_bits(a);
  *lo = a - *hi;
}

// For integral kd (|k| < 2^18): m = floor(k / 128) and 2^(j/128) with
// j = k mod 128, as its two table parts.
inline void exp_table(double kd, int* m, double* th, double* tl) {
  const auto k = static_cast<std::int32_t>(kd);
  const std::int32_t j = k & 127;
  *m = (k - j) / 128;
  *th = exp2_j[j][0];
  *tl = exp2_j[j][1];
}

// For finite x > 0: x = 2^k z with z in [0.6875, 1.375), kd = k, and the
// table's inv and -log(inv) of z's bin. z near 1 always has k = 0, so that
// log(x) near 0 is never the difference of two large terms.
inline void log_table(double x, double* z, double* kd, double* inv, double* l_hi,
                      double* l_lo) {
  constexpr std::uint64_t offset = 0x3fe6000000000000;  // 0.6875
  std::uint64_t ix = bits_of(x);
  int k_adjust = 0;
  if (ix < (std::uint64_t{1} << 52)) {  // subnormal: scale into the normals
    ix = bits_of(x * 0x1p54);
    k_adjust = -54;
  }
  const std::uint64_t tmp = ix - offset;
  const auto i = static_cast<std::uint32_t>(tmp >> 45) & 127;
  *kd = static_cast<int>(static_cast<std::int64_t>(tmp) >> 52) + k_adjust;
  *z = from_bits(ix - (tmp & (std::uint64_t{0xfff} << 52)));
  *inv = log_inv[i][0];
  *l_hi = log_inv[i][1];
  *l_lo = log_inv[i][2];
}

// The short path's table for lane type V: the bin's row of log10_bins.
template <class V>
struct log10_row {
  V c, inv_hi, inv_lo, t_hi, t_lo;
};

// The table look-ups of twin<V> (twin.hpp), from those of V (inlined, so
// that the twin stays in registers).
template <class V>
[[gnu::always_inline]] inline void exp_table(twin<V> kd, int* m, twin<V>* th,
                                             twin<V>* tl) {
  exp_table(kd.a, m, &th->a, &tl->a);
  exp_table(kd.b, m + V::n, &th->b, &tl->b);
}
template <class V>
[[gnu::always_inline]] inline void log_table(twin<V> x, twin<V>* z, twin<V>* kd,
                                             twin<V>* inv, twin<V>* l_hi, twin<V>* l_lo) {
  log_table(x.a, &z->a, &kd->a, &inv->a, &l_hi->a, &l_lo->a);
  log_table(x.b, &z->b, &kd->b, &inv->b, &l_hi->b, &l_lo->b);
}
template <class V>
[[gnu::always_inline]] inline void log10_table(twin<V> x, twin<V>* z, twin<V>* kd,
                                               log10_row<twin<V>>* row) {
  log10_row<V> a, b;
  log10_table(x.a, &z->a, &kd->a, &a);
  log10_table(x.b, &z->b, &kd->b, &b);
  *row = {{a.c, b.c},
          {a.inv_hi, b.inv_hi},
          {a.inv_lo, b.inv_lo},
          {a.t_hi, b.t_hi},
          {a.t_lo, b.t_lo}};
}
// exp(x + x_lo) = 2^m (hi + lo) for |x| <= 746, |x_lo| <= 2^-40 |x| + 2^-1000,
// with hi in [0.99, 2) and hi + lo within about 2^-68 relative; m per lane.
// Inlined into each caller, so that the parts stay in registers.
template <class V>
[[gnu::always_inline]] inline void exp_parts(V x, V x_lo, int* m, V* hi, V* lo) {
  // k = round(x 128 / ln 2) by the sum with 1.5 2^52, which rounds to an
  // integer; |k| < 2^18.
  constexpr double shifter = 0x1.8p52;
  const V kd = (x * V(inv_ln2_128) + V(shifter)) - V(shifter);
  V th, tl;
  exp_table(kd, m, &th, &tl);
  // r = x - k ln(2) / 128 in two doubles: x - k hi is exact (k hi is exact,
  // and within a factor 2 of x whenever k != 0), the rest is carried.
  const V r_hi = x - kd * V(ln2_128_hi);
  V r, r_lo;
  two_sum(r_hi, negated(kd * V(ln2_128_lo)), &r, &r_lo);
  r_lo = r_lo + x_lo;
  // exp(r) - 1 = r + q, |r| <= 0.0028: the Taylor terms up to r^6 leave
  // r^7 / 7! < 2^-72. In Estrin's order, whose chain of dependent
  // operations is half Horner's.
  const V rr = r * r;
  const V q = rr * ((V(0.5) + r * V(1.0 / 6)) +
                    rr * ((V(1.0 / 24) + r * V(1.0 / 120)) + rr * V(1.0 / 720)));
  // exp(r + r_lo) - 1 = r + w with w = q + r_lo (1 + r + q).
  const V w = q + r_lo * (V(1.0) + (r + q));
  // 2^(j/128) = th + tl with th in 26 bits, so th r = th r1 + th r2 with
  // r1 (r's first 26 bits) exact: 2^(j/128) (1 + r + w) = th + th r1 + (tl
  // + th r2 + tl r + (th + tl) w), th + th r1 summed exactly and every
  // rounding left in terms of 2^-17 or less.
  V r1, r2, s, e;
  split(r, &r1, &r2);
  fast_two_sum(th, th * r1, &s, &e);
  *hi = s;
  *lo = e + (tl + (th * r2 + (tl * r + (th + tl) * w)));
}

// log(x) = s + rest for finite x > 0 in every lane, within about 2^-68
// relative, rest far below s wherever s is not 0 (below 2^-40 |s|: z in a
// bin beside 1 has k = 0 and log(inv) = 0, so s = r - r^2/2 there, and
// elsewhere |log(x)| exceeds 2^-8).
template <class V>
[[gnu::always_inline]] inline void log_sum(V x, V* s, V* rest) {
  // x = 2^k z with z in [0.6875, 1.375): z near 1 always has k = 0, so that
  // log(x) near 0 is never the difference of two large terms.
  V z, kd, inv, l_hi, l_lo;
  log_table(x, &z, &kd, &inv, &l_hi, &l_lo);
  // z inv = ph + pl exactly: inv has 10 bits, so z's 26-bit halves times
  // inv are exact; ph - 1 is exact, ph being within a factor 2 of 1.
  V zh, zl;
  split(z, &zh, &zl);
  const V ph = z * inv;
  const V pl = (zh * inv - ph) + zl * inv;  // z inv - ph, exactly
  const V r = ph - V(1.0);                  // |r| < 2^-7
  // log1p(r + pl) = r - r^2/2 + r^3 P(r) + pl (1 - r + r^2), P the series
  // 1/3 - r/4 + ... - r^7/10 (in Estrin's order), whose first omitted term
  // is r^11 / 11 < 2^-80; r^2 = sh + sl with sh = r1^2 exact and sl =
  // r2 (r + r1) of 2^-25 r^2 at most.
  V r1, r2;
  split(r, &r1, &r2);
  const V sh = r1 * r1, sl = r2 * (r + r1);
  const V rr = r * r, r4 = rr * rr;
  const V p = r * rr *
              (((V(1.0 / 3) - r * V(0.25)) + rr * (V(0.2) - r * V(1.0 / 6))) +
               r4 * ((V(1.0 / 7) - r * V(0.125)) + rr * (V(1.0 / 9) - r * V(0.1))));
  // k ln(2) - log(inv) + r - r^2/2, summed exactly (the first sum is exact
  // as it stands: both terms are multiples of 2^-43 below 2^10); the rest
  // carried.
  const V s1 = kd * V(ln2_hi) + l_hi;
  V s2, e2, s3, e3;
  two_sum(s1, r, &s2, &e2);
  two_sum(s2, negated(V(0.5) * sh), &s3, &e3);
  *s = s3;
  *rest = (e2 + e3) +
          ((kd * V(ln2_lo) + l_lo) + ((p - V(0.5) * sl) + pl * ((V(1.0) - r) + r * r)));
}

// log(x) = hi + lo for finite x > 0 in every lane, within about 2^-68
// relative, |lo| at most half an ulp of hi: log_sum normalized (pow relies
// on it).
template <class V>
[[gnu::always_inline]] inline void log_parts(V x, V* hi, V* lo) {
  V s, rest;
  log_sum(x, &s, &rest);
  fast_two_sum(s, rest, hi, lo);
}

// hi + lo of log_parts, the one-value form's result, with two operations
// fewer: the fast two-sum of s and rest is exact (|rest| <= |s|, or s = 0),
// so hi + lo is s + rest exactly and rounds to hi = s + rest rounded.
template <class V>
[[gnu::always_inline]] inline V log_value(V x) {
  V s, rest;
  log_sum(x, &s, &rest);
  return s + rest;
}

// log10 from the parts of the logarithm: with 1 / ln(10) = c1 + c2, c1 in
// 26 bits, hi c1 = h1 c1 + h2 c1 with h1 c1 exact, the rest of 2^-25
// relative at most.
template <class V>
[[gnu::always_inline]] inline V log10_of(V x) {
  V hi, lo, h1, h2;
  log_parts(x, &hi, &lo);
  split(hi, &h1, &h2);
  return h1 * V(inv_ln10_hi) + ((h2 * V(inv_ln10_hi) + hi * V(inv_ln10_lo)) +
                                lo * (V(inv_ln10_hi) + V(inv_ln10_lo)));
}

// log10 by a short path, for the array forms: R, and the lanes in which R
// is certainly the correctly rounded log10(x), hence the accurate path's
// value too (bit i for lane i). For finite x in [2^-60, 2^60], not
// subnormal, in every lane.
//
// x = 2^k z and c the middle of z's bin, so that d = z - c is exact and
// t = d (1/c)_hi is d / c within 2^-53 relative, |t| <= 2^-8. Then
//   log10(x) = [k log10(2)_hi + log10(c)_hi] + [t / ln(10) + small],
// the first bracket exact (multiples of 2^-43 below 2^5), small the low
// parts of log10(2), log10(c) and 1 / ln(10), d (1/c)_lo and the rest of
// the series of log1p(t), -t^2/2 + ... - t^8/8 (the first omitted term is
// below 2^-75). The second bracket carries the rounding of t, of t / ln(10)
// and of its own sum, each at most 2^-62.2 absolute, the rest far less:
// under 2^-60.5 in all, against the margin 2^-59. So when hi + (lo -
// margin) and hi + (lo + margin) round to R, the exact log10(x) lies
// strictly between two rounding boundaries more than 2^-60 from either,
// where the accurate path's error (2^-68 relative, below 2^-63.5 for |R| <
// 19) cannot change the rounding either. About 2 values in 100 fail the
// test and take the accurate path.
template <class V>
[[gnu::always_inline]] inline V log10_short(V x, int* sure) {
  V z, kd;
  log10_row<V> row;
  log10_table(x, &z, &kd, &row);
  const V d = z - row.c;
  const V t = d * row.inv_hi;
  const V tt = t * t, t4 = tt * tt;
  const V p = ((V(1.0 / 3) - t * V(0.25)) + tt * (V(0.2) - t * V(1.0 / 6))) +
              t4 * (V(1.0 / 7) - t * V(0.125));
  const V series = d * row.inv_lo + tt * (t * p - V(0.5));
  const V small =
      (kd * V(log10_2_lo) + row.t_lo) + (t * V(inv_ln10_rest) + series * V(inv_ln10));
  const V lo = t * V(inv_ln10) + small;
  const V hi = kd * V(log10_2_hi) + row.t_hi;
  constexpr double margin = 0x1p-59;
  const V r = hi + lo;
  *sure = equal_lanes(hi + (lo - V(margin)), r) & equal_lanes(hi + (lo + V(margin)), r);
  return r;
}

// y[i] = one(x[i]) from i = first in blocks of V::n while a whole block fits
// (y may be x), by lanes(v) on a block whose arguments all lie in [lo, hi]
// (NaN fails the test), one value at a time on the others. Returns the
// first i not done.
template <class V, class Lanes>
std::int32_t in_blocks(std::int32_t first, std::int32_t count, dvec x, dvec y, double lo,
                       double hi, double (*one)(double), Lanes lanes) {
  constexpr int n = V::n;
  std::int32_t i = first;
  for (; i + n - 1 <= count; i += n) {
    const V v = V::load(&x[i]);
    if (!within(v, lo, hi)) {
      for (int l = 0; l < n; ++l) y[i + l] = one(x[i + l]);
      continue;
    }
    store(&y[i], lanes(v));
  }
  return i;
}

// The lanes forms of the blocks, as function objects whose call is always
// inlined into the loop.
struct exp_lanes {
  template <class V>
  [[gnu::always_inline]] V operator()(V v) const {
    int m[V::n];
    V hi, lo;
    exp_parts<V>(v, V(0.0), m, &hi, &lo);
    return (hi + lo) * V::powers_of_two(m);
  }
};

struct log_lanes {
  template <class V>
  [[gnu::always_inline]] V operator()(V v) const {
    return log_value(v);
  }
};

// portable_exp in blocks: on [-707, 709] the result is a normal double and
// the scaling by 2^m a plain product.
template <class V>
std::int32_t exps_in_blocks(std::int32_t first, std::int32_t count, dvec x, dvec y) {
  return in_blocks<V>(first, count, x, y, -707.0, 709.0, portable_exp, exp_lanes{});
}

// portable_log in blocks, on finite, positive, normal arguments.
template <class V>
std::int32_t logs_in_blocks(std::int32_t first, std::int32_t count, dvec x, dvec y) {
  return in_blocks<V>(first, count, x, y, smallest_normal, largest, portable_log,
                      log_lanes{});
}

// portable_log10 over x[first..] by the short path where it applies, in blocks
// of V::n while a whole block fits (y may be x); the lanes it is not
// sure of, and blocks outside its range, by the accurate path. Returns the
// first i not done. (Its own loop: measured faster than the short path
// inside logs_in_blocks.)
template <class V>
std::int32_t log10s_in_blocks(std::int32_t first, std::int32_t count, dvec x, dvec y) {
  constexpr int n = V::n;
  std::int32_t i = first;
  for (; i + n - 1 <= count; i += n) {
    const V v = V::load(&x[i]);
    if (!within(v, 0x1p-60, 0x1p60)) {
      if (within(v, smallest_normal, largest)) {
        store(&y[i], log10_of(v));
      } else {
        for (int l = 0; l < n; ++l) y[i + l] = portable_log10(x[i + l]);
      }
      continue;
    }
    double kept[n];
    store(kept, v);
    int sure;
    store(&y[i], log10_short(v, &sure));
    if (sure != (1 << n) - 1)
      for (int l = 0; l < n; ++l)
        if ((sure >> l & 1) == 0) y[i + l] = portable_log10(kept[l]);
  }
  return i;
}

}  // namespace

}  // namespace peakrisk
