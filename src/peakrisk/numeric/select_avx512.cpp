// The counts above a bound (count_above.hpp) and the selection's passes
// (select_wide.hpp) in the lanes of AVX-512 F and DQ. The build compiles
// this file alone for them, and only a processor that has them calls here.
#include "peakrisk/numeric/internal/count_above.hpp"
#include "peakrisk/numeric/internal/select_wide.hpp"

#if defined(PEAKRISK_WIDE_LANES)

#include "peakrisk/numeric/internal/lanes_avx512.hpp"
#include "peakrisk/numeric/internal/twin.hpp"

namespace peakrisk {

// Two registers side by side, so that each chain of additions waits on
// itself half as often, then one for what is left.
std::int32_t count_above_avx512(std::int32_t first, std::int32_t count, const double* x,
                                double bound, std::int64_t* above) {
  return count_above_in_blocks<v8>(
      count_above_in_blocks<twin<v8>>(first, count, x, bound, above), count, x, bound,
      above);
}

// Two running extremes of each kind, so that no chain of comparisons runs
// through every element.
std::uint32_t extremes_avx512(const double* a, std::uint32_t n, std::uint64_t* low,
                              std::uint64_t* high) {
  __m512i lo = _mm512_set1_epi64(-1), lo2 = lo, hi = _mm512_setzero_si512(), hi2 = hi;
  std::uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i b = _mm512_loadu_si512(a + i), c = _mm512_loadu_si512(a + i + 8);
    lo = _mm512_min_epu64(lo, b);
    hi = _mm512_max_epu64(hi, b);
    lo2 = _mm512_min_epu64(lo2, c);
    hi2 = _mm512_max_epu64(hi2, c);
  }
  const std::uint64_t l = _mm512_reduce_min_epu64(_mm512_min_epu64(lo, lo2));
  const std::uint64_t h = _mm512_reduce_max_epu64(_mm512_max_epu64(hi, hi2));
  *low = l < *low ? l : *low;
  *high = h > *high ? h : *high;
  return i;
}

// The lanes kept by comparing their bins with each wanted bin, moved to the
// front in order by the compress and stored whole, the position advanced
// past the kept (the compressing store to memory measured slower).
std::uint32_t pack_avx512(const double* from, std::uint32_t n, double* to,
                          std::uint32_t* kept, std::uint64_t low, int shift,
                          const std::uint32_t* bins, int n_bins) {
  __m512i wanted[8];
  for (int g = 0; g < n_bins; ++g) wanted[g] = _mm512_set1_epi64(bins[g]);
  const __m512i base = _mm512_set1_epi64(static_cast<long long>(low));
  const __m128i by = _mm_cvtsi32_si128(shift);
  std::uint32_t k = *kept, i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512d x = _mm512_loadu_pd(from + i);
    const __m512i bin =
        _mm512_srl_epi64(_mm512_sub_epi64(_mm512_castpd_si512(x), base), by);
    __mmask8 keep = 0;
    for (int g = 0; g < n_bins; ++g) keep |= _mm512_cmpeq_epi64_mask(bin, wanted[g]);
    _mm512_storeu_pd(to + k, _mm512_maskz_compress_pd(keep, x));
    k += static_cast<std::uint32_t>(__builtin_popcount(keep));
  }
  *kept = k;
  return i;
}

}  // namespace peakrisk

#endif
