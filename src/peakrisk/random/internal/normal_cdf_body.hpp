// The rational body of normal_cdf (normal_cdf.hpp): its coefficients, the
// one-value form and the form over blocks of a lane type of numeric's
// internal lanes headers, which runs the same operations in the same order
// on each lane, so the same bits. Internal linkage, as numeric's
// exp_log_core.hpp explains: each file compiles its own copy for its own
// instruction set. Not installed.
#pragma once

#include <cstdint>

#include "peakrisk/random/internal/normal_cdf_wide.hpp"

namespace peakrisk {

namespace {  // NOLINT(google-build-namespaces): see above

// Hart's coefficients: the numerator p0..p6, the denominator q0..q7.
constexpr double p0 = 220.20686791237608;
constexpr double p1 = 221.21359616993112;
constexpr double p2 = 112.0792914978709;
constexpr double p3 = 33.912866078383;
constexpr double p4 = 6.37396220353165;
constexpr double p5 = 0.7003830644436881;
constexpr double p6 = 0.03526249659989109;

constexpr double q0 = 440.41373582475217;  // exactly 2 * p0, so that x = 0 gives 0.5
constexpr double q1 = 793.8265125199484;
constexpr double q2 = 637.3336333788311;
constexpr double q3 = 296.5642487796737;
constexpr double q4 = 86.78073220294608;
constexpr double q5 = 16.06417757920695;
constexpr double q6 = 1.755667163182642;
constexpr double q7 = 0.08838834764831845;  // sqrt(2) / 16

constexpr double body_limit = 7.071;

// The lower tail for z = |x| < body_limit, with e = exp(-z^2/2); V is
// double or a lane type.
template <class V>
[[gnu::always_inline]] inline V body_tail(V z, V e) {
  const V num =
      (((((V(p6) * z + V(p5)) * z + V(p4)) * z + V(p3)) * z + V(p2)) * z + V(p1)) * z +
      V(p0);
  const V den =
      ((((((V(q7) * z + V(q6)) * z + V(q5)) * z + V(q4)) * z + V(q3)) * z + V(q2)) * z +
       V(q1)) *
          z +
      V(q0);
  return num * e / den;
}

// The first stage, from first in blocks of V::n while a whole block fits:
// x[i] replaced by x[i] slope + intercept when there is a line, then
// p[i] = (-0.5 |x[i]|) |x[i]|, the argument of the exponential; the first
// i not done.
template <class V>
std::int32_t arguments_in_blocks(std::int32_t first, std::int32_t count, double* x,
                                 double* p, const probit_line* line) {
  constexpr int n = V::n;
  std::int32_t i = first;
  for (; i + n <= count; i += n) {
    V t = V::load(x + i);
    if (line != nullptr) {
      t = t * V(line->slope) + V(line->intercept);
      store(x + i, t);
    }
    const V z = magnitude(t);
    store(p + i, V(-0.5) * z * z);
  }
  return i;
}

// p[i] = body_tail(|x[i]|, p[i]) as the lower tail for x[i] < 0, 1 minus it
// otherwise (x < 0 picks by a mask, not a branch), for i from first in
// blocks of V::n while a whole block fits; the first i not done. *outside
// tells whether any argument done here is outside the body (or NaN), whose
// value the caller replaces. With a sum, each result is added to it in
// index order as it is stored.
template <class V>
std::int32_t body_in_blocks(std::int32_t first, std::int32_t count, const double* x,
                            double* p, bool* outside, double* sum) {
  constexpr int n = V::n;
  bool beyond = false;
  std::int32_t i = first;
  for (; i + n <= count; i += n) {
    const V xv = V::load(x + i);
    const V z = magnitude(xv);
    beyond |= !below(z, body_limit);
    const V lower = body_tail(z, V::load(p + i));
    store(p + i, where_negative(xv, lower, V(1.0) - lower));
    if (sum != nullptr)
      for (int l = 0; l < n; ++l) *sum += p[i + l];
  }
  *outside |= beyond;
  return i;
}

}  // namespace

}  // namespace peakrisk
