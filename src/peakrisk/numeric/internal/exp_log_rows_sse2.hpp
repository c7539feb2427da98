// The table look-ups of exp_log_core.hpp's cores on SSE2's two lanes
// (lanes_sse2.hpp), for every file that instantiates the cores on them.
// Internal linkage, as exp_log_core.hpp explains. Not installed.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstddef>

#include "peakrisk/numeric/internal/exp_log_core.hpp"
#include "peakrisk/numeric/internal/lanes_sse2.hpp"

namespace peakrisk {

namespace {  // NOLINT(google-build-namespaces): see exp_log_core.hpp

// The exponential's, lane by lane, the values kept in registers (a
// 16-byte load of two 8-byte stores just made would stall on their
// forwarding).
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
inline void log10_table(d2 x, d2* z, d2* kd, log10_row<d2>* row) {
  int i0, i1;
  log_bins(x, z, kd, &i0, &i1);
  row->c = rows(log10_bins, i0, i1, 0);
  row->inv_hi = rows(log10_bins, i0, i1, 1);
  row->inv_lo = rows(log10_bins, i0, i1, 2);
  row->t_hi = rows(log10_bins, i0, i1, 3);
  row->t_lo = rows(log10_bins, i0, i1, 4);
}

}  // namespace

}  // namespace peakrisk

#endif
