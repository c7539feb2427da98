#include "peakrisk/numeric/exp_log.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "peakrisk/numeric/exp_log_tables.inc"
#include "peakrisk/numeric/internal/exp_log_lanes.hpp"

namespace peakrisk {

namespace {

using namespace exp_log_tables;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double smallest_normal = std::numeric_limits<double>::min();
constexpr double largest = std::numeric_limits<double>::max();
// exp(x) is above the largest double beyond this, below half the smallest
// subnormal before the other.
constexpr double exp_overflow = 0x1.62e42fefa39efp+9;    // 709.782712893384
constexpr double exp_underflow = -0x1.74910d52d3051p+9;  // -745.1332191019411

std::uint64_t bits_of(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double from_bits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// The cores below are templates over the lane type V: double for one value,
// d2 for two in an SSE2 register. Both instantiations run the same
// operations in the same order, each an IEEE operation on each lane, so a
// value's result is the same bits on either path.
#if defined(__SSE2__)
struct d2 {
  __m128d v;
  d2() : v(_mm_setzero_pd()) {}
  d2(double a) : v(_mm_set1_pd(a)) {}  // NOLINT: constants broadcast
  d2(__m128d a) : v(a) {}              // NOLINT
};
inline d2 operator+(d2 a, d2 b) {
  return _mm_add_pd(a.v, b.v);
}
inline d2 operator-(d2 a, d2 b) {
  return _mm_sub_pd(a.v, b.v);
}
inline d2 operator*(d2 a, d2 b) {
  return _mm_mul_pd(a.v, b.v);
}
inline d2 negated(d2 a) {
  return _mm_xor_pd(a.v, _mm_set1_pd(-0.0));
}
inline d2 high_bits(d2 a) {
  return _mm_and_pd(a.v, _mm_castsi128_pd(_mm_set1_epi64x(
                             static_cast<long long>(~((std::uint64_t{1} << 27) - 1)))));
}
inline void to_lanes(d2 a, double* out) {
  _mm_storeu_pd(out, a.v);
}

// Two pairs side by side, each operation on both: two independent chains in
// one stream of instructions, so that the processor overlaps their
// latencies (one pair alone waits on each step's result).
struct d4 {
  d2 a, b;
  d4() = default;
  d4(double x) : a(x), b(x) {}  // NOLINT: constants broadcast
  d4(d2 x, d2 y) : a(x), b(y) {}
};
inline d4 operator+(d4 x, d4 y) {
  return {x.a + y.a, x.b + y.b};
}
inline d4 operator-(d4 x, d4 y) {
  return {x.a - y.a, x.b - y.b};
}
inline d4 operator*(d4 x, d4 y) {
  return {x.a * y.a, x.b * y.b};
}
inline d4 negated(d4 x) {
  return {negated(x.a), negated(x.b)};
}
inline d4 high_bits(d4 x) {
  return {high_bits(x.a), high_bits(x.b)};
}
#endif
inline double negated(double a) {
  return -a;
}
// a with its last 27 bits cleared: its first 26 significant bits.
inline double high_bits(double a) {
  return from_bits(bits_of(a) & ~((std::uint64_t{1} << 27) - 1));
}

// s + e = a + b exactly.
template <class V>
void two_sum(V a, V b, V* s, V* e) {
  *s = a + b;
  const V bb = *s - a;
  *e = (a - (*s - bb)) + (b - bb);
}

// The same when |a| >= |b|.
template <class V>
void fast_two_sum(V a, V b, V* s, V* e) {
  *s = a + b;
  *e = b - (*s - a);
}

// a = hi + lo exactly, hi with the first 26 significant bits of a (so that
// the product of two such is exact) and lo the remaining 27.
template <class V>
void split(V a, V* hi, V* lo) {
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

#if defined(__SSE2__)
// The same for two lanes. The exponential's, lane by lane, the values kept
// in registers (a 16-byte load of two 8-byte stores just made would stall
// on their forwarding).
inline void exp_table(d2 kd, int* m, d2* th, d2* tl) {
  double th0, th1, tl0, tl1;
  exp_table(_mm_cvtsd_f64(kd.v), &m[0], &th0, &tl0);
  exp_table(_mm_cvtsd_f64(_mm_unpackhi_pd(kd.v, kd.v)), &m[1], &th1, &tl1);
  *th = _mm_set_pd(th1, th0);
  *tl = _mm_set_pd(tl1, tl0);
}

// The logarithm's: the integer work on both lanes at once in SSE2's 64-bit
// and 32-bit integer operations, the same integers as the one-value form,
// and each lane's row of the table by a load into its half. For normal (not
// subnormal) x only: the array forms give subnormal arguments to the
// one-value form.
inline void log_bins(d2 x, d2* z, d2* kd, int* i0, int* i1) {
  const __m128i ix = _mm_castpd_si128(x.v);
  const __m128i tmp = _mm_sub_epi64(ix, _mm_set1_epi64x(0x3fe6000000000000));
  const __m128i i = _mm_and_si128(_mm_srli_epi64(tmp, 45), _mm_set1_epi64x(127));
  *i0 = _mm_cvtsi128_si32(i);
  *i1 = _mm_extract_epi16(i, 4);
  // tmp >> 52 (arithmetic) is the top 32 bits of tmp shifted by 20.
  const __m128i k = _mm_shuffle_epi32(_mm_srai_epi32(tmp, 20), _MM_SHUFFLE(3, 1, 3, 1));
  *kd = _mm_cvtepi32_pd(k);
  *z = _mm_castsi128_pd(_mm_sub_epi64(
      ix, _mm_and_si128(tmp, _mm_set1_epi64x(static_cast<long long>(0xfffULL << 52)))));
}

// Column `column` of rows i0 and i1 of a table, in the two lanes.
template <std::size_t width>
d2 rows(const double (*table)[width], int i0, int i1, std::size_t column) {
  return _mm_loadh_pd(_mm_load_sd(&table[i0][column]), &table[i1][column]);
}

inline void log_table(d2 x, d2* z, d2* kd, d2* inv, d2* l_hi, d2* l_lo) {
  int i0, i1;
  log_bins(x, z, kd, &i0, &i1);
  *inv = rows(log_inv, i0, i1, 0);
  *l_hi = rows(log_inv, i0, i1, 1);
  *l_lo = rows(log_inv, i0, i1, 2);
}

// The short path's table: the bin's row of log10_bins.
struct log10_row {
  d2 c, inv_hi, inv_lo, t_hi, t_lo;
};
inline void log10_table(d2 x, d2* z, d2* kd, log10_row* row) {
  int i0, i1;
  log_bins(x, z, kd, &i0, &i1);
  row->c = rows(log10_bins, i0, i1, 0);
  row->inv_hi = rows(log10_bins, i0, i1, 1);
  row->inv_lo = rows(log10_bins, i0, i1, 2);
  row->t_hi = rows(log10_bins, i0, i1, 3);
  row->t_lo = rows(log10_bins, i0, i1, 4);
}

// The lanes of a and b that hold the same value, as bits 0 and 1.
inline int equal_lanes(d2 a, d2 b) {
  return _mm_movemask_pd(_mm_cmpeq_pd(a.v, b.v));
}

// Whether every lane of a lies in [lo, hi] (a NaN does not).
inline bool within(d2 a, double lo, double hi) {
  return _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(a.v, _mm_set1_pd(lo)),
                                    _mm_cmple_pd(a.v, _mm_set1_pd(hi)))) == 3;
}

inline void exp_table(d4 kd, int* m, d4* th, d4* tl) {
  exp_table(kd.a, m, &th->a, &tl->a);
  exp_table(kd.b, m + 2, &th->b, &tl->b);
}

inline void log_table(d4 x, d4* z, d4* kd, d4* inv, d4* l_hi, d4* l_lo) {
  log_table(x.a, &z->a, &kd->a, &inv->a, &l_hi->a, &l_lo->a);
  log_table(x.b, &z->b, &kd->b, &inv->b, &l_hi->b, &l_lo->b);
}

struct log10_row4 {
  d4 c, inv_hi, inv_lo, t_hi, t_lo;
};
inline void log10_table(d4 x, d4* z, d4* kd, log10_row4* row) {
  log10_row a, b;
  log10_table(x.a, &z->a, &kd->a, &a);
  log10_table(x.b, &z->b, &kd->b, &b);
  *row = {{a.c, b.c},
          {a.inv_hi, b.inv_hi},
          {a.inv_lo, b.inv_lo},
          {a.t_hi, b.t_hi},
          {a.t_lo, b.t_lo}};
}

inline int equal_lanes(d4 a, d4 b) {
  return equal_lanes(a.a, b.a) | equal_lanes(a.b, b.b) << 2;
}

inline bool within(d4 a, double lo, double hi) {
  return within(a.a, lo, hi) && within(a.b, lo, hi);
}
#endif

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

// log(x) = hi + lo for finite x > 0 in every lane, within about 2^-68
// relative, |lo| at most half an ulp of hi.
template <class V>
[[gnu::always_inline]] inline void log_parts(V x, V* hi, V* lo) {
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
  const V rest = (e2 + e3) + ((kd * V(ln2_lo) + l_lo) +
                              ((p - V(0.5) * sl) + pl * ((V(1.0) - r) + r * r)));
  // Normalized, so that lo is within half an ulp of hi (pow relies on it).
  fast_two_sum(s3, rest, hi, lo);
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
template <class V, class Row>
[[gnu::always_inline]] inline V log10_short(V x, int* sure) {
  V z, kd;
  Row row;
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

// Loading, storing and scaling lanes: lanes<V>::n values at a time.
template <class V>
struct lanes;
template <>
struct lanes<double> {
  static constexpr int n = 1;
  static double load(const double* p) { return *p; }
  static void store(double* p, double v) { *p = v; }
  static double powers_of_two(const int* m) {
    return from_bits(static_cast<std::uint64_t>(m[0] + 1023) << 52);
  }
};
#if defined(__SSE2__)
template <>
struct lanes<d2> {
  static constexpr int n = 2;
  using log10_row = peakrisk::log10_row;
  static d2 load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, d2 v) { _mm_storeu_pd(p, v.v); }
  static d2 powers_of_two(const int* m) {
    return _mm_set_pd(from_bits(static_cast<std::uint64_t>(m[1] + 1023) << 52),
                      from_bits(static_cast<std::uint64_t>(m[0] + 1023) << 52));
  }
};
template <>
struct lanes<d4> {
  static constexpr int n = 4;
  using log10_row = log10_row4;
  static d4 load(const double* p) { return {lanes<d2>::load(p), lanes<d2>::load(p + 2)}; }
  static void store(double* p, d4 v) {
    lanes<d2>::store(p, v.a);
    lanes<d2>::store(p + 2, v.b);
  }
  static d4 powers_of_two(const int* m) {
    return {lanes<d2>::powers_of_two(m), lanes<d2>::powers_of_two(m + 2)};
  }
};
#endif

// y[i] = portable_exp(x[i]) from i = 1 in blocks of lanes<V>::n while a whole
// block fits (y may be x); a block with an argument outside [-707, 709] (where
// the result is a normal double and the scaling by 2^m a plain product; NaN
// fails the test) one value at a time. Returns the first i not done.
template <class V>
std::int32_t exps_in_blocks(std::int32_t count, dvec x, dvec y) {
  constexpr int n = lanes<V>::n;
  std::int32_t i = 1;
  for (; i + n - 1 <= count; i += n) {
    const V v = lanes<V>::load(&x[i]);
    if (!within(v, -707.0, 709.0)) {
      for (int l = 0; l < n; ++l) y[i + l] = portable_exp(x[i + l]);
      continue;
    }
    int m[n];
    V hi, lo;
    exp_parts<V>(v, V(0.0), m, &hi, &lo);
    lanes<V>::store(&y[i], (hi + lo) * lanes<V>::powers_of_two(m));
  }
  return i;
}

// The same for a logarithm: one(x) for a single value, two(v) its lanes
// form, used on blocks whose arguments are all finite, positive and normal.
template <class V, class Two>
std::int32_t logs_in_blocks(std::int32_t count, dvec x, dvec y, double (*one)(double),
                            Two two) {
  constexpr int n = lanes<V>::n;
  std::int32_t i = 1;
  for (; i + n - 1 <= count; i += n) {
    const V v = lanes<V>::load(&x[i]);
    if (!within(v, smallest_normal, largest)) {
      for (int l = 0; l < n; ++l) y[i + l] = one(x[i + l]);
      continue;
    }
    lanes<V>::store(&y[i], two(v));
  }
  return i;
}

// portable_log10 over x[i..] by the short path where it applies, in blocks
// of lanes<V>::n while a whole block fits (y may be x); the lanes it is not
// sure of, and blocks outside its range, by the accurate path. Returns the
// first i not done. (Its own loop: measured faster than the short path
// inside logs_in_blocks.)
template <class V>
std::int32_t log10s_in_blocks(std::int32_t count, dvec x, dvec y) {
  constexpr int n = lanes<V>::n;
  std::int32_t i = 1;
  for (; i + n - 1 <= count; i += n) {
    const V v = lanes<V>::load(&x[i]);
    if (!within(v, 0x1p-60, 0x1p60)) {
      if (within(v, smallest_normal, largest)) {
        lanes<V>::store(&y[i], log10_of(v));
      } else {
        for (int l = 0; l < n; ++l) y[i + l] = portable_log10(x[i + l]);
      }
      continue;
    }
    double kept[n];
    lanes<V>::store(kept, v);
    int sure;
    lanes<V>::store(&y[i], log10_short<V, typename lanes<V>::log10_row>(v, &sure));
    if (sure != (1 << n) - 1)
      for (int l = 0; l < n; ++l)
        if ((sure >> l & 1) == 0) y[i + l] = portable_log10(kept[l]);
  }
  return i;
}

template <class V>
V log_of(V v) {
  V hi, lo;
  log_parts(v, &hi, &lo);
  return hi + lo;
}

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

// An array form over x[1..count] on Lanes lanes: blocks(V{}) runs the
// blocks of its lanes and returns the first i it left, one(x) does the rest.
// The width is a template argument so that the program's own calls compile
// to the widest path alone, without a test of the width per call.
template <int Lanes, class Blocks>
void over_lanes(std::int32_t count, dvec x, dvec y, double (*one)(double),
                [[maybe_unused]] Blocks blocks) {
  std::int32_t i = 1;
#if defined(__SSE2__)
  if constexpr (Lanes == 2) i = blocks(d2{});
  if constexpr (Lanes == 4) i = blocks(d4{});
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

auto exps_blocks(std::int32_t count, dvec x, dvec y) {
  return [=](auto v) { return exps_in_blocks<decltype(v)>(count, x, y); };
}

auto logs_blocks(std::int32_t count, dvec x, dvec y) {
  return [=](auto v) {
    return logs_in_blocks<decltype(v)>(count, x, y, portable_log,
                                       [](auto w) { return log_of(w); });
  };
}

auto log10s_blocks(std::int32_t count, dvec x, dvec y) {
  return [=](auto v) { return log10s_in_blocks<decltype(v)>(count, x, y); };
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

void portable_exps(std::int32_t count, dvec x, dvec y) {
  over_lanes<widest_lanes()>(count, x, y, portable_exp, exps_blocks(count, x, y));
}

void portable_logs(std::int32_t count, dvec x, dvec y) {
  over_lanes<widest_lanes()>(count, x, y, portable_log, logs_blocks(count, x, y));
}

void portable_log10s(std::int32_t count, dvec x, dvec y) {
  over_lanes<widest_lanes()>(count, x, y, portable_log10, log10s_blocks(count, x, y));
}

}  // namespace peakrisk
