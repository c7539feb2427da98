#include "peakrisk/random/normal_cdf.hpp"

#include <cmath>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk {

namespace {

constexpr double n0 = 220.20686791237608;
constexpr double n1 = 221.21359616993112;
constexpr double n2 = 112.0792914978709;
constexpr double n3 = 33.912866078383;
constexpr double n4 = 6.37396220353165;
constexpr double n5 = 0.7003830644436881;
constexpr double n6 = 0.03526249659989109;

constexpr double d0 = 440.41373582475217;  // exactly 2 * n0, so that x = 0 gives 0.5
constexpr double d1 = 793.8265125199484;
constexpr double d2 = 637.3336333788311;
constexpr double d3 = 296.5642487796737;
constexpr double d4 = 86.78073220294608;
constexpr double d5 = 16.06417757920695;
constexpr double d6 = 1.755667163182642;
constexpr double d7 = 0.08838834764831845;  // sqrt(2) / 16

constexpr double sqrt_two_pi = 2.5066282746310002;
constexpr double body_limit = 7.071;
constexpr double result_limit = 37.0;

double exponential_of(double z) {
  return portable_exp(-0.5 * z * z);
}

// The lower tail for z = |x| < body_limit, with e = exponential_of(z).
double body_tail(double z, double e) {
  const double num = (((((n6 * z + n5) * z + n4) * z + n3) * z + n2) * z + n1) * z + n0;
  const double den =
      ((((((d7 * z + d6) * z + d5) * z + d4) * z + d3) * z + d2) * z + d1) * z + d0;
  return num * e / den;
}

double from_lower_tail(double x, double p) {
  return x < 0.0 ? p : 1.0 - p;
}

}  // namespace

double normal_cdf(double x) {
  const double z = std::fabs(x);
  if (z > result_limit) return x > 0.0 ? 1.0 : 0.0;
  const double e = exponential_of(z);
  double p;
  if (z < body_limit) {
    p = body_tail(z, e);
  } else {
    const double d = e / sqrt_two_pi;
    p = d / (z + 1.0 / (z + 2.0 / (z + 3.0 / (z + 4.0 / (z + 0.65)))));
  }
  return from_lower_tail(x, p);
}

namespace {

#if defined(__SSE2__)
// body_tail and from_lower_tail on two lanes at once: the same operations in
// the same order on each lane (SSE2 has no fused multiply-add), so the same
// bits; the sign picks its result by a mask, not a branch. Two pairs go side
// by side, so that each Horner step of one overlaps the other's: a pair
// alone waits on every step. *outside tells whether any argument done here
// is outside the body (or NaN). With a sum, each result is added to it in
// index order as it is stored.
std::int32_t body_in_pairs(std::int32_t count, const double* x, double* p, bool* outside,
                           double* sum) {
  constexpr int pairs = 2;
  static constexpr double num_rest[] = {n4, n3, n2, n1, n0};
  static constexpr double den_rest[] = {d5, d4, d3, d2, d1, d0};
  auto c = [](double v) { return _mm_set1_pd(v); };
  auto horner = [](__m128d acc, __m128d z, __m128d coefficient) {
    return _mm_add_pd(_mm_mul_pd(acc, z), coefficient);
  };
  __m128d beyond = _mm_setzero_pd();
  std::int32_t i = 0;
  for (; i + 2 * pairs <= count; i += 2 * pairs) {
    __m128d xv[pairs], z[pairs], num[pairs], den[pairs];
    for (int k = 0; k < pairs; ++k) {
      xv[k] = _mm_loadu_pd(x + i + 2 * k);
      z[k] = _mm_andnot_pd(_mm_set1_pd(-0.0), xv[k]);
      num[k] = horner(c(n6), z[k], c(n5));
      den[k] = horner(c(d7), z[k], c(d6));
      beyond = _mm_or_pd(beyond, _mm_cmpnlt_pd(z[k], c(body_limit)));
    }
#pragma GCC unroll 8
    for (const double a : num_rest)
      for (int k = 0; k < pairs; ++k) num[k] = horner(num[k], z[k], c(a));
#pragma GCC unroll 8
    for (const double a : den_rest)
      for (int k = 0; k < pairs; ++k) den[k] = horner(den[k], z[k], c(a));
    for (int k = 0; k < pairs; ++k) {
      double* const out = p + i + 2 * k;
      const __m128d lower = _mm_div_pd(_mm_mul_pd(num[k], _mm_loadu_pd(out)), den[k]);
      const __m128d upper = _mm_sub_pd(c(1.0), lower);
      const __m128d negative = _mm_cmplt_pd(xv[k], _mm_setzero_pd());
      const __m128d result =
          _mm_or_pd(_mm_and_pd(negative, lower), _mm_andnot_pd(negative, upper));
      _mm_storeu_pd(out, result);
      if (sum != nullptr) {
        *sum += _mm_cvtsd_f64(result);
        *sum += _mm_cvtsd_f64(_mm_unpackhi_pd(result, result));
      }
    }
  }
  *outside = _mm_movemask_pd(beyond) != 0;
  return i;
}
#endif

}  // namespace

namespace {

void staged(std::int32_t count, dvec x, dvec p, double* sum) {
  // exponential_of(|x[i]|) for every i, the exponentials several at a time.
  for (std::int32_t i = 1; i <= count; ++i) {
    const double z = std::fabs(x[i]);
    p[i] = -0.5 * z * z;
  }
  portable_exps(count, p, p);
  // Over every argument, the body's value where it applies and a harmless
  // one elsewhere (no trap: the environment stays in its default state).
  const double sum_before = sum != nullptr ? *sum : 0.0;
  double running = sum_before;
  double* const add_to = sum != nullptr ? &running : nullptr;
  std::int32_t done = 0;
  bool outside = false;
#if defined(__SSE2__)
  done = body_in_pairs(count, &x[1], &p[1], &outside, add_to);
#endif
  for (std::int32_t i = done + 1; i <= count; ++i) {
    p[i] = from_lower_tail(x[i], body_tail(std::fabs(x[i]), p[i]));
    outside |= !(std::fabs(x[i]) < body_limit);
    running += p[i];
  }
  if (outside) {
    for (std::int32_t i = 1; i <= count; ++i)
      if (!(std::fabs(x[i]) < body_limit)) p[i] = normal_cdf(x[i]);
    // Some results changed after they were added: the sum again, in order.
    running = sum_before;
    for (std::int32_t i = 1; i <= count; ++i) running += p[i];
  }
  if (sum != nullptr) *sum = running;
}

}  // namespace

void normal_cdfs(std::int32_t count, dvec x, dvec p) {
  staged(count, x, p, nullptr);
}

void normal_cdfs_summed(std::int32_t count, dvec x, dvec p, double* sum) {
  staged(count, x, p, sum);
}

}  // namespace peakrisk
