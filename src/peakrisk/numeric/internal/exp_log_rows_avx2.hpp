// The table look-ups of exp_log_core.hpp's cores on the four lanes of AVX2
// (lanes_avx2.hpp), for the files compiled for that set alone that
// instantiate the cores. Internal linkage, as exp_log_core.hpp explains.
// Not installed.
#pragma once

#if defined(__AVX2__)

#include <immintrin.h>

#include "peakrisk/numeric/internal/exp_log_core.hpp"
#include "peakrisk/numeric/internal/lanes_avx2.hpp"

namespace peakrisk {

namespace {  // NOLINT(google-build-namespaces): see exp_log_core.hpp

// The table look-ups load each lane's row (the gathers measured slower
// than the loads one by one): a pair of columns as one 16-byte load per
// row, the rows of lanes 0 and 2 in one register and those of lanes 1 and 3
// in another, so that one unpack puts each column in lane order; a single
// column one value at a time. at[l] is lane l's offset into the table,
// whose rows start at base.
// The rows of lanes l0 and l1, each a pair of columns, in one register.
[[gnu::always_inline]] inline __m256d row_pair(const double* base, const int* at, int l0,
                                               int l1) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(base + at[l0])),
                              _mm_loadu_pd(base + at[l1]), 1);
}

[[gnu::always_inline]] inline void column_pair(const double* base, const int* at, v4* a,
                                               v4* b) {
  const __m256d even = row_pair(base, at, 0, 2), odd = row_pair(base, at, 1, 3);
  *a = _mm256_unpacklo_pd(even, odd);
  *b = _mm256_unpackhi_pd(even, odd);
}

[[gnu::always_inline]] inline v4 column(const double* base, const int* at) {
  return _mm256_set_pd(base[at[3]], base[at[2]], base[at[1]], base[at[0]]);
}

// The exponential's table as the one-value form reads it: k = (int) kd,
// j = k & 127, m = (k - j) / 128 (exact: the arithmetic shift), and row j.
[[gnu::always_inline]] inline void exp_table(v4 kd, int* m, v4* th, v4* tl) {
  const __m128i k = _mm256_cvttpd_epi32(kd.v);
  const __m128i j = _mm_and_si128(k, _mm_set1_epi32(127));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(m), _mm_srai_epi32(_mm_sub_epi32(k, j), 7));
  alignas(16) int at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_slli_epi32(j, 1));
  column_pair(&exp2_j[0][0], at, th, tl);
}

// The logarithm's bins, the same integers as the one-value form: the offset
// of each lane's row in a table of `width` columns, k from the top 32 bits
// of tmp shifted by 20, z. For normal x only.
[[gnu::always_inline]] inline void log_bins(v4 x, int width, v4* z, v4* kd, int* at) {
  const __m256i ix = _mm256_castpd_si256(x.v);
  const __m256i tmp = _mm256_sub_epi64(ix, _mm256_set1_epi64x(0x3fe6000000000000));
  const __m256i odd = _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7);
  const __m256i k = _mm256_permutevar8x32_epi32(_mm256_srai_epi32(tmp, 20), odd);
  *kd = _mm256_cvtepi32_pd(_mm256_castsi256_si128(k));
  *z = _mm256_castsi256_pd(_mm256_sub_epi64(
      ix,
      _mm256_and_si256(tmp, _mm256_set1_epi64x(static_cast<long long>(0xfffULL << 52)))));
  // The bins' offsets, in the low 32 bits of each lane, gathered into four.
  const __m256i i = _mm256_and_si256(_mm256_srli_epi64(tmp, 45), _mm256_set1_epi64x(127));
  const __m256i offsets =
      _mm256_permutevar8x32_epi32(_mm256_mul_epu32(i, _mm256_set1_epi64x(width)),
                                  _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(offsets));
}

[[gnu::always_inline]] inline void log_table(v4 x, v4* z, v4* kd, v4* inv, v4* l_hi,
                                             v4* l_lo) {
  alignas(16) int at[4];
  log_bins(x, 3, z, kd, at);
  column_pair(&log_inv[0][0], at, inv, l_hi);
  *l_lo = column(&log_inv[0][2], at);
}

[[gnu::always_inline]] inline void log10_table(v4 x, v4* z, v4* kd, log10_row<v4>* row) {
  alignas(16) int at[4];
  log_bins(x, 5, z, kd, at);
  column_pair(&log10_bins[0][0], at, &row->c, &row->inv_hi);
  column_pair(&log10_bins[0][2], at, &row->inv_lo, &row->t_hi);
  row->t_lo = column(&log10_bins[0][4], at);
}

}  // namespace

}  // namespace peakrisk

#endif
