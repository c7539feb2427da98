// SSE2's lanes: two doubles in a register, for the array forms' cores
// (exp_log_core.hpp, the normal distribution's body). Each operation is one
// IEEE operation on each lane, as on one double. Internal linkage, as
// exp_log_core.hpp explains. Not installed.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace peakrisk {

namespace {  // NOLINT(google-build-namespaces): see exp_log_core.hpp

struct d2 {
  static constexpr int n = 2;
  __m128d v;
  d2() : v(_mm_setzero_pd()) {}
  d2(double a) : v(_mm_set1_pd(a)) {}  // NOLINT: constants broadcast
  d2(__m128d a) : v(a) {}              // NOLINT
  static d2 load(const double* p) { return _mm_loadu_pd(p); }
  // The int32s p[0..1], each exactly.
  static d2 load_int32s(const std::int32_t* p) {
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  // 2^m[l] in lane l, for m[l] in -1022..1023.
  static d2 powers_of_two(const int* m) {
    auto power = [](int e) {
      const std::uint64_t b = static_cast<std::uint64_t>(e + 1023) << 52;
      double x;
      std::memcpy(&x, &b, sizeof x);
      return x;
    };
    return _mm_set_pd(power(m[1]), power(m[0]));
  }
};
inline void store(double* p, d2 a) {
  _mm_storeu_pd(p, a.v);
}
inline d2 operator+(d2 a, d2 b) {
  return _mm_add_pd(a.v, b.v);
}
inline d2 operator-(d2 a, d2 b) {
  return _mm_sub_pd(a.v, b.v);
}
inline d2 operator*(d2 a, d2 b) {
  return _mm_mul_pd(a.v, b.v);
}
inline d2 operator/(d2 a, d2 b) {
  return _mm_div_pd(a.v, b.v);
}
inline d2 negated(d2 a) {
  return _mm_xor_pd(a.v, _mm_set1_pd(-0.0));
}
inline d2 magnitude(d2 a) {
  return _mm_andnot_pd(_mm_set1_pd(-0.0), a.v);
}
// a with the last 27 bits of each lane cleared: its first 26 significant bits.
inline d2 high_bits(d2 a) {
  return _mm_and_pd(a.v, _mm_castsi128_pd(_mm_set1_epi64x(
                             static_cast<long long>(~((std::uint64_t{1} << 27) - 1)))));
}
// The lanes of a and b that hold the same value, as bits 0 and 1 (a NaN
// equals nothing).
inline int equal_lanes(d2 a, d2 b) {
  return _mm_movemask_pd(_mm_cmpeq_pd(a.v, b.v));
}
// Whether every lane of a lies in [lo, hi] (a NaN does not).
inline bool within(d2 a, double lo, double hi) {
  return _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(a.v, _mm_set1_pd(lo)),
                                    _mm_cmple_pd(a.v, _mm_set1_pd(hi)))) == 3;
}
// Whether every lane of a is below b (a NaN is not).
inline bool below(d2 a, double b) {
  return _mm_movemask_pd(_mm_cmplt_pd(a.v, _mm_set1_pd(b))) == 3;
}
// Per lane: x < 0 ? a : b, by a mask (-0 and NaN are not below 0).
inline d2 where_negative(d2 x, d2 a, d2 b) {
  const __m128d negative = _mm_cmplt_pd(x.v, _mm_setzero_pd());
  return _mm_or_pd(_mm_and_pd(negative, a.v), _mm_andnot_pd(negative, b.v));
}
// 1 in the lanes of a above b, 0 in the others (a NaN is not above).
inline d2 ones_above(d2 a, double b) {
  return _mm_and_pd(_mm_cmpgt_pd(a.v, _mm_set1_pd(b)), _mm_set1_pd(1.0));
}
// The square root of each lane, correctly rounded as std::sqrt.
inline d2 square_root(d2 a) {
  return _mm_sqrt_pd(a.v);
}
// Per lane: x < y ? a : b, by a mask (a NaN is not less).
inline d2 if_less(d2 x, d2 y, d2 a, d2 b) {
  const __m128d less = _mm_cmplt_pd(x.v, y.v);
  return _mm_or_pd(_mm_and_pd(less, a.v), _mm_andnot_pd(less, b.v));
}
// The lanes of a that lie in [lo, hi], as bits 0 and 1 (a NaN does not).
inline int within_lanes(d2 a, double lo, double hi) {
  return _mm_movemask_pd(
      _mm_and_pd(_mm_cmpge_pd(a.v, _mm_set1_pd(lo)), _mm_cmple_pd(a.v, _mm_set1_pd(hi))));
}

}  // namespace

}  // namespace peakrisk

#endif
