// AVX2's lanes: four doubles in a register, as lanes_sse2.hpp's two, for
// the files compiled for AVX2 alone (the build gives them -mavx2, never
// fused multiply-add). Internal linkage, as exp_log_core.hpp explains. Not
// installed.
#pragma once

#if defined(__AVX2__)

#include <immintrin.h>

#include <cstdint>

namespace peakrisk {

namespace {  // NOLINT(google-build-namespaces): see exp_log_core.hpp

struct v4 {
  static constexpr int n = 4;
  __m256d v;
  v4() : v(_mm256_setzero_pd()) {}
  v4(double a) : v(_mm256_set1_pd(a)) {}  // NOLINT: constants broadcast
  v4(__m256d a) : v(a) {}                 // NOLINT
  static v4 load(const double* p) { return _mm256_loadu_pd(p); }
  static v4 load_int32s(const std::int32_t* p) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  // 2^m[l] in lane l, for m[l] in -1022..1023.
  static v4 powers_of_two(const int* m) {
    const __m128i e = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)),
                                    _mm_set1_epi32(1023));
    return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepi32_epi64(e), 52));
  }
};
inline void store(double* p, v4 a) {
  _mm256_storeu_pd(p, a.v);
}
inline v4 operator+(v4 a, v4 b) {
  return _mm256_add_pd(a.v, b.v);
}
inline v4 operator-(v4 a, v4 b) {
  return _mm256_sub_pd(a.v, b.v);
}
inline v4 operator*(v4 a, v4 b) {
  return _mm256_mul_pd(a.v, b.v);
}
inline v4 operator/(v4 a, v4 b) {
  return _mm256_div_pd(a.v, b.v);
}
inline v4 negated(v4 a) {
  return _mm256_xor_pd(a.v, _mm256_set1_pd(-0.0));
}
inline v4 magnitude(v4 a) {
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v);
}
inline v4 high_bits(v4 a) {
  return _mm256_and_pd(a.v, _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(
                                ~((std::uint64_t{1} << 27) - 1)))));
}
// The comparisons are the ordered ones, as SSE2's: false for a NaN.
inline int equal_lanes(v4 a, v4 b) {
  return _mm256_movemask_pd(_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ));
}
inline bool within(v4 a, double lo, double hi) {
  return _mm256_movemask_pd(
             _mm256_and_pd(_mm256_cmp_pd(a.v, _mm256_set1_pd(lo), _CMP_GE_OQ),
                           _mm256_cmp_pd(a.v, _mm256_set1_pd(hi), _CMP_LE_OQ))) == 15;
}
inline bool below(v4 a, double b) {
  return _mm256_movemask_pd(_mm256_cmp_pd(a.v, _mm256_set1_pd(b), _CMP_LT_OQ)) == 15;
}
inline v4 where_negative(v4 x, v4 a, v4 b) {
  return _mm256_blendv_pd(b.v, a.v, _mm256_cmp_pd(x.v, _mm256_setzero_pd(), _CMP_LT_OQ));
}
inline v4 ones_above(v4 a, double b) {
  return _mm256_and_pd(_mm256_cmp_pd(a.v, _mm256_set1_pd(b), _CMP_GT_OQ),
                       _mm256_set1_pd(1.0));
}
inline v4 square_root(v4 a) {
  return _mm256_sqrt_pd(a.v);
}
inline v4 if_less(v4 x, v4 y, v4 a, v4 b) {
  return _mm256_blendv_pd(b.v, a.v, _mm256_cmp_pd(x.v, y.v, _CMP_LT_OQ));
}
inline int within_lanes(v4 a, double lo, double hi) {
  return _mm256_movemask_pd(
      _mm256_and_pd(_mm256_cmp_pd(a.v, _mm256_set1_pd(lo), _CMP_GE_OQ),
                    _mm256_cmp_pd(a.v, _mm256_set1_pd(hi), _CMP_LE_OQ)));
}

}  // namespace

}  // namespace peakrisk

#endif
