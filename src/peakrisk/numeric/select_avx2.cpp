// The counts above a bound (count_above.hpp) and the selection's passes
// (select_wide.hpp) in the lanes of AVX2. The build compiles this file
// alone for them, and only a processor that has them calls here.
#include "peakrisk/numeric/internal/count_above.hpp"
#include "peakrisk/numeric/internal/select_wide.hpp"

#if defined(PEAKRISK_WIDE_LANES)

#include "peakrisk/numeric/internal/lanes_avx2.hpp"
#include "peakrisk/numeric/internal/twin.hpp"

namespace peakrisk {

// Two registers side by side, so that each chain of additions waits on
// itself half as often, then one for what is left.
std::int32_t count_above_avx2(std::int32_t first, std::int32_t count, const double* x,
                              double bound, std::int64_t* above) {
  return count_above_in_blocks<v4>(
      count_above_in_blocks<twin<v4>>(first, count, x, bound, above), count, x, bound,
      above);
}

namespace {

// AVX2 compares 64-bit integers as signed ones: with the top bit flipped,
// the signed order is the unsigned one. (A function, not a constant made at
// start-up, which would run AVX2 on every processor.)
inline __m256i top_bit() {
  return _mm256_set1_epi64x(static_cast<long long>(std::uint64_t{1} << 63));
}

__m256i signed_min(__m256i a, __m256i b) {
  return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi64(a, b));
}

__m256i signed_max(__m256i a, __m256i b) {
  return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi64(b, a));
}

}  // namespace

// Two running extremes of each kind, so that no chain of comparisons runs
// through every element.
std::uint32_t extremes_avx2(const double* a, std::uint32_t n, std::uint64_t* low,
                            std::uint64_t* high) {
  // In flipped form: the largest pattern is the signed maximum.
  __m256i lo = _mm256_set1_epi64x(0x7fffffffffffffff), lo2 = lo,
          hi = _mm256_set1_epi64x(static_cast<long long>(std::uint64_t{1} << 63)),
          hi2 = hi;
  std::uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i b = _mm256_xor_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)), top_bit());
    const __m256i c = _mm256_xor_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + 4)), top_bit());
    lo = signed_min(lo, b);
    hi = signed_max(hi, b);
    lo2 = signed_min(lo2, c);
    hi2 = signed_max(hi2, c);
  }
  alignas(32) std::uint64_t l[4], h[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(l),
                     _mm256_xor_si256(signed_min(lo, lo2), top_bit()));
  _mm256_store_si256(reinterpret_cast<__m256i*>(h),
                     _mm256_xor_si256(signed_max(hi, hi2), top_bit()));
  for (int k = 0; k < 4; ++k) {
    *low = l[k] < *low ? l[k] : *low;
    *high = h[k] > *high ? h[k] : *high;
  }
  return i;
}

// The lanes kept by comparing their bins with each wanted bin; the kept
// ones moved to the front by a permutation from a table of the 16 masks,
// all four stored and the position advanced past the kept.
std::uint32_t pack_avx2(const double* from, std::uint32_t n, double* to,
                        std::uint32_t* kept, std::uint64_t low, int shift,
                        const std::uint32_t* bins, int n_bins) {
  static constexpr struct order {
    int lanes[8];
  } orders[16] = {
      {{0, 1, 2, 3, 4, 5, 6, 7}}, {{0, 1, 2, 3, 4, 5, 6, 7}}, {{2, 3, 0, 1, 4, 5, 6, 7}},
      {{0, 1, 2, 3, 4, 5, 6, 7}}, {{4, 5, 0, 1, 2, 3, 6, 7}}, {{0, 1, 4, 5, 2, 3, 6, 7}},
      {{2, 3, 4, 5, 0, 1, 6, 7}}, {{0, 1, 2, 3, 4, 5, 6, 7}}, {{6, 7, 0, 1, 2, 3, 4, 5}},
      {{0, 1, 6, 7, 2, 3, 4, 5}}, {{2, 3, 6, 7, 0, 1, 4, 5}}, {{0, 1, 2, 3, 6, 7, 4, 5}},
      {{4, 5, 6, 7, 0, 1, 2, 3}}, {{0, 1, 4, 5, 6, 7, 2, 3}}, {{2, 3, 4, 5, 6, 7, 0, 1}},
      {{0, 1, 2, 3, 4, 5, 6, 7}}};
  __m256i wanted[8];
  for (int g = 0; g < n_bins; ++g) wanted[g] = _mm256_set1_epi64x(bins[g]);
  const __m256i base = _mm256_set1_epi64x(static_cast<long long>(low));
  const __m128i by = _mm_cvtsi32_si128(shift);
  std::uint32_t k = *kept, i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i bin = _mm256_srl_epi64(_mm256_sub_epi64(x, base), by);
    __m256i keep = _mm256_setzero_si256();
    for (int g = 0; g < n_bins; ++g)
      keep = _mm256_or_si256(keep, _mm256_cmpeq_epi64(bin, wanted[g]));
    const int mask = _mm256_movemask_pd(_mm256_castsi256_pd(keep));
    const __m256i at =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(orders[mask].lanes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k),
                        _mm256_permutevar8x32_epi32(x, at));
    k += static_cast<std::uint32_t>(__builtin_popcount(static_cast<unsigned>(mask)));
  }
  *kept = k;
  return i;
}

}  // namespace peakrisk

#endif
