// AVX-512's lanes: eight doubles in a register, as lanes_sse2.hpp's two,
// for the files compiled for AVX-512 F and DQ alone (never fused
// multiply-add). Internal linkage, as exp_log_core.hpp explains. Not
// installed.
#pragma once

#if defined(__AVX512F__) && defined(__AVX512DQ__)

// GCC 12's AVX-512 and AVX2 intrinsics pass an uninitialised placeholder as
// the unused source of their unmasked forms, which its own warnings then
// flag in every file that uses them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstdint>

namespace peakrisk {

namespace {  // NOLINT(google-build-namespaces): see exp_log_core.hpp

struct v8 {
  static constexpr int n = 8;
  __m512d v;
  v8() : v(_mm512_setzero_pd()) {}
  v8(double a) : v(_mm512_set1_pd(a)) {}  // NOLINT: constants broadcast
  v8(__m512d a) : v(a) {}                 // NOLINT
  static v8 load(const double* p) { return _mm512_loadu_pd(p); }
  static v8 load_int32s(const std::int32_t* p) {
    return _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  }
  // 2^m[l] in lane l, for m[l] in -1022..1023.
  static v8 powers_of_two(const int* m) {
    const __m256i e = _mm256_add_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m)), _mm256_set1_epi32(1023));
    return _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_cvtepi32_epi64(e), 52));
  }
};
inline void store(double* p, v8 a) {
  _mm512_storeu_pd(p, a.v);
}
inline v8 operator+(v8 a, v8 b) {
  return _mm512_add_pd(a.v, b.v);
}
inline v8 operator-(v8 a, v8 b) {
  return _mm512_sub_pd(a.v, b.v);
}
inline v8 operator*(v8 a, v8 b) {
  return _mm512_mul_pd(a.v, b.v);
}
inline v8 operator/(v8 a, v8 b) {
  return _mm512_div_pd(a.v, b.v);
}
inline v8 negated(v8 a) {
  return _mm512_xor_pd(a.v, _mm512_set1_pd(-0.0));
}
inline v8 magnitude(v8 a) {
  return _mm512_andnot_pd(_mm512_set1_pd(-0.0), a.v);
}
inline v8 high_bits(v8 a) {
  return _mm512_and_pd(a.v, _mm512_castsi512_pd(_mm512_set1_epi64(static_cast<long long>(
                                ~((std::uint64_t{1} << 27) - 1)))));
}
// The comparisons are the ordered ones, as SSE2's: false for a NaN.
inline int equal_lanes(v8 a, v8 b) {
  return _mm512_cmp_pd_mask(a.v, b.v, _CMP_EQ_OQ);
}
inline bool within(v8 a, double lo, double hi) {
  return (_mm512_cmp_pd_mask(a.v, _mm512_set1_pd(lo), _CMP_GE_OQ) &
          _mm512_cmp_pd_mask(a.v, _mm512_set1_pd(hi), _CMP_LE_OQ)) == 0xff;
}
inline bool below(v8 a, double b) {
  return _mm512_cmp_pd_mask(a.v, _mm512_set1_pd(b), _CMP_LT_OQ) == 0xff;
}
inline v8 where_negative(v8 x, v8 a, v8 b) {
  return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(x.v, _mm512_setzero_pd(), _CMP_LT_OQ),
                              b.v, a.v);
}
inline v8 ones_above(v8 a, double b) {
  return _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(a.v, _mm512_set1_pd(b), _CMP_GT_OQ),
                             _mm512_set1_pd(1.0));
}
inline v8 square_root(v8 a) {
  return _mm512_sqrt_pd(a.v);
}
inline v8 if_less(v8 x, v8 y, v8 a, v8 b) {
  return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(x.v, y.v, _CMP_LT_OQ), b.v, a.v);
}
inline int within_lanes(v8 a, double lo, double hi) {
  return _mm512_cmp_pd_mask(a.v, _mm512_set1_pd(lo), _CMP_GE_OQ) &
         _mm512_cmp_pd_mask(a.v, _mm512_set1_pd(hi), _CMP_LE_OQ);
}

}  // namespace

}  // namespace peakrisk

#endif
