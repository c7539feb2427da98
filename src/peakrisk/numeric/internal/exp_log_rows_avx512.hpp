// The table look-ups of exp_log_core.hpp's cores on the eight lanes of
// AVX-512 (lanes_avx512.hpp), for the files compiled for that set alone
// that instantiate the cores. Internal linkage, as exp_log_core.hpp explains.
// Not installed.
#pragma once

#if defined(__AVX512F__) && defined(__AVX512DQ__)

#include <immintrin.h>

#include "peakrisk/numeric/internal/exp_log_core.hpp"
#include "peakrisk/numeric/internal/lanes_avx512.hpp"

namespace peakrisk {

namespace {  // NOLINT(google-build-namespaces): see exp_log_core.hpp

// The table look-ups load each lane's row (this processor's gathers
// measured three times slower than the loads one by one): a pair of
// columns as one 16-byte load per row, the rows of the even lanes in one
// register and those of the odd lanes in another, so that one unpack puts
// each column in lane order; a single column one value at a time. at[l] is
// lane l's offset into the table, whose rows start at base.
// The rows of lanes l0 and l1, each a pair of columns, in one register.
[[gnu::always_inline]] inline __m256d row_pair(const double* base, const int* at, int l0,
                                               int l1) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(base + at[l0])),
                              _mm_loadu_pd(base + at[l1]), 1);
}

[[gnu::always_inline]] inline void column_pair(const double* base, const int* at, v8* a,
                                               v8* b) {
  const __m512d even = _mm512_insertf64x4(
      _mm512_castpd256_pd512(row_pair(base, at, 0, 2)), row_pair(base, at, 4, 6), 1);
  const __m512d odd = _mm512_insertf64x4(_mm512_castpd256_pd512(row_pair(base, at, 1, 3)),
                                         row_pair(base, at, 5, 7), 1);
  *a = _mm512_unpacklo_pd(even, odd);
  *b = _mm512_unpackhi_pd(even, odd);
}

[[gnu::always_inline]] inline v8 column(const double* base, const int* at) {
  return _mm512_set_pd(base[at[7]], base[at[6]], base[at[5]], base[at[4]], base[at[3]],
                       base[at[2]], base[at[1]], base[at[0]]);
}

// The exponential's table as the one-value form reads it: k = (int) kd,
// j = k & 127, m = (k - j) / 128 (exact: the arithmetic shift), and row j.
[[gnu::always_inline]] inline void exp_table(v8 kd, int* m, v8* th, v8* tl) {
  const __m256i k = _mm512_cvttpd_epi32(kd.v);
  const __m256i j = _mm256_and_si256(k, _mm256_set1_epi32(127));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(m),
                      _mm256_srai_epi32(_mm256_sub_epi32(k, j), 7));
  alignas(32) int at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_slli_epi32(j, 1));
  column_pair(&exp2_j[0][0], at, th, tl);
}

// The logarithm's bins, the same integers as the one-value form: the offset
// of each lane's row in a table of `width` columns, k = tmp >> 52
// (arithmetic), z. For normal x only.
[[gnu::always_inline]] inline void log_bins(v8 x, int width, v8* z, v8* kd, int* at) {
  const __m512i ix = _mm512_castpd_si512(x.v);
  const __m512i tmp = _mm512_sub_epi64(ix, _mm512_set1_epi64(0x3fe6000000000000));
  *kd = _mm512_cvtepi64_pd(_mm512_srai_epi64(tmp, 52));
  *z = _mm512_castsi512_pd(_mm512_sub_epi64(
      ix,
      _mm512_and_si512(tmp, _mm512_set1_epi64(static_cast<long long>(0xfffULL << 52)))));
  const __m512i i = _mm512_and_si512(_mm512_srli_epi64(tmp, 45), _mm512_set1_epi64(127));
  _mm256_storeu_si256(
      reinterpret_cast<__m256i*>(at),
      _mm512_cvtepi64_epi32(_mm512_mullo_epi64(i, _mm512_set1_epi64(width))));
}

[[gnu::always_inline]] inline void log_table(v8 x, v8* z, v8* kd, v8* inv, v8* l_hi,
                                             v8* l_lo) {
  alignas(32) int at[8];
  log_bins(x, 3, z, kd, at);
  column_pair(&log_inv[0][0], at, inv, l_hi);
  *l_lo = column(&log_inv[0][2], at);
}

[[gnu::always_inline]] inline void log10_table(v8 x, v8* z, v8* kd, log10_row<v8>* row) {
  alignas(32) int at[8];
  log_bins(x, 5, z, kd, at);
  column_pair(&log10_bins[0][0], at, &row->c, &row->inv_hi);
  column_pair(&log10_bins[0][2], at, &row->inv_lo, &row->t_hi);
  row->t_lo = column(&log10_bins[0][4], at);
}

}  // namespace

}  // namespace peakrisk

#endif
