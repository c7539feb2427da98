// The per-point values of the GEV log-likelihood, its gradient and its
// Hessian (gev.cpp's evaluate), one point at a time and on lanes: the
// functions of phi(w) = log1p(w)/w that gev.hpp describes, as templates
// over V (double or a lane type of numeric's internal lanes headers, the
// same operations in the same order on each lane, so the same bits), and
// the point's columns. The sums over the points stay in gev.cpp, in index
// order. Internal linkage for the templates, as numeric's exp_log_core.hpp
// explains; a file that instantiates them on lanes includes the lane type's
// header and its table rows first. Not installed.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/internal/exp_log_core.hpp"

namespace peakrisk::families_detail {

// The values of point i (0-based) at theta = (location, scale, shape):
// z = (x - location)/scale, lg = log1p(shape z) (as ln s + e/s, (s, e) the
// two-sum of 1 and shape z), neg_u = -z phi(shape z), t = exp(neg_u), and
// with the derivatives the point's terms of the gradient and the Hessian's
// sums, in gev.cpp's order: hz, 1 + z hz, hx, then hzz, hz + z hzz,
// 1 + 2 z hz + zz hzz, hzx, z hzx, hxx.
struct gev_columns {
  double* z;
  double* lg;
  double* neg_u;
  double* t;
  double* terms[9];
};

// Point i by the one-value forms; *outside set when 1 + shape z <= 0.
void gev_point(const double* theta, bool derivatives, std::int32_t i, const double* x,
               const gev_columns& c, bool* outside);

namespace {  // NOLINT(google-build-namespaces): see above

// The series of phi'(w) = sum_{k>=1} (-1)^k k/(k+1) w^(k-1) and phi''(w) =
// sum_{k>=2} (-1)^k k(k-1)/(k+1) w^(k-2), 18 terms each.
struct phi_series {
  double d1[18], d2[18];
  constexpr phi_series() : d1(), d2() {
    for (int j = 0; j < 18; ++j) {
      const int k1 = j + 1, k2 = j + 2;
      d1[j] = (k1 % 2 ? -1.0 : 1.0) * k1 / (k1 + 1.0);
      d2[j] = (k2 % 2 ? -1.0 : 1.0) * k2 * (k2 - 1.0) / (k2 + 1.0);
    }
  }
};
constexpr phi_series series{};

template <class V>
[[gnu::always_inline]] inline V horner(const double* c, V w) {
  V r = V(c[17]);
  for (int j = 16; j >= 0; --j) r = V(c[j]) + w * r;
  return r;
}

// phi(w) given L = log1p(w): its series where |w| < 1e-8, L / w elsewhere.
template <class V>
[[gnu::always_inline]] inline V phi_near_zero(V w) {
  return V(1.0) - w * (V(0.5) - w * V(1.0 / 3.0));
}

// phi'(w) and phi''(w) given L where |w| >= 0.1 (the series below).
template <class V>
[[gnu::always_inline]] inline V dphi_closed(V w, V l) {
  return (w / (V(1.0) + w) - l) / (w * w);
}
template <class V>
[[gnu::always_inline]] inline V d2phi_closed(V w, V l) {
  const V s = V(1.0) + w;
  return (V(2.0) * l / w - (V(2.0) + V(3.0) * w) / (s * s)) / (w * w);
}

// The point's terms from z, lg, t, with p1 = phi'(w) and p2 = phi''(w).
template <class V>
[[gnu::always_inline]] inline void point_terms(V z, V t, V xi, V r, V p1, V p2, V* out) {
  const V hz = (t - V(1.0) - xi) * r;
  const V hx = negated(z) * r - (V(1.0) - t) * z * z * p1;
  const V zz = z * z;
  const V rr = r * r;
  const V hzz = (negated(t) - xi * (t - V(1.0) - xi)) * rr;
  const V hzx = negated(t * zz * p1 + V(1.0)) * r - (t - V(1.0) - xi) * z * rr;
  const V hxx = zz * rr - t * zz * zz * p1 * p1 - (V(1.0) - t) * zz * z * p2;
  out[0] = hz;
  out[1] = V(1.0) + z * hz;
  out[2] = hx;
  out[3] = hzz;
  out[4] = hz + z * hzz;
  out[5] = V(1.0) + V(2.0) * z * hz + zz * hzz;
  out[6] = hzx;
  out[7] = z * hzx;
  out[8] = hxx;
}

// gev_point at the V::n points xs[0..] into the columns at offset at, each
// selection by a mask; returns the lanes whose logarithm and exponential
// the lanes took (exp_log_core.hpp's ranges), whose values are final.
template <class V>
[[gnu::always_inline]] inline int gev_block(const double* theta, bool derivatives,
                                            const double* xs, const gev_columns& c,
                                            std::int32_t at, bool* outside) {
  constexpr int all = static_cast<int>((1ull << V::n) - 1);
  const V xi = V(theta[2]);
  const V z = (V::load(xs) - V(theta[0])) / V(theta[1]);
  const V w = xi * z;
  // w > -1, as the one-value form asks it: -1 + 2^-53 is the next double.
  *outside |= within_lanes(w, -1.0 + 0x1p-53, infinity) != all;
  V s, e;
  two_sum(V(1.0), w, &s, &e);
  int valid = within_lanes(s, smallest_normal, largest);
  const V lg = log_value(s) + e / s;
  const V aw = magnitude(w);
  const V neg_u = negated(z) * if_less(aw, V(1e-8), phi_near_zero(w), lg / w);
  valid &= within_lanes(neg_u, -707.0, 709.0);
  const V t = exp_lanes{}(neg_u);
  store(c.z + at, z);
  store(c.lg + at, lg);
  store(c.neg_u + at, neg_u);
  store(c.t + at, t);
  if (derivatives) {
    // phi' and phi'' by their series where |w| < 0.1 (0.1 less an ulp is the
    // double below), closed otherwise: a block all on one side takes that
    // form alone (the closed forms' divisions are most of the cost).
    const int near = within_lanes(aw, 0.0, 0x1.9999999999999p-4);
    V p1, p2;
    if (near == all) {
      p1 = horner(series.d1, w);
      p2 = horner(series.d2, w);
    } else if (near == 0) {
      p1 = dphi_closed(w, lg);
      p2 = d2phi_closed(w, lg);
    } else {
      p1 = if_less(aw, V(0.1), horner(series.d1, w), dphi_closed(w, lg));
      p2 = if_less(aw, V(0.1), horner(series.d2, w), d2phi_closed(w, lg));
    }
    V terms[9];
    point_terms(z, t, xi, V(1.0) / (V(1.0) + w), p1, p2, terms);
    for (int k = 0; k < 9; ++k) store(c.terms[k] + at, terms[k]);
  }
  return valid;
}

// gev_point over x[first..n - 1] in blocks of V::n, the last block filled
// with copies of the last point (its extra lanes dropped); the lanes that
// gev_block leaves done again by gev_point. Returns n.
template <class V>
std::int32_t gev_points_in_blocks(const double* theta, bool derivatives,
                                  std::int32_t first, std::int32_t n, const double* x,
                                  const gev_columns& c, bool* outside) {
  constexpr int all = static_cast<int>((1ull << V::n) - 1);
  auto redo = [&](int valid, std::int32_t i, int lanes) {
    for (int l = 0; l < lanes; ++l)
      if ((valid >> l & 1) == 0) gev_point(theta, derivatives, i + l, x, c, outside);
  };
  std::int32_t i = first;
  for (; i + V::n <= n; i += V::n) {
    const int valid = gev_block<V>(theta, derivatives, x + i, c, i, outside);
    if (valid != all) redo(valid, i, V::n);
  }
  if (i == n) return n;
  const int left = n - i;
  double xs[V::n], kept[13][V::n];
  for (int l = 0; l < V::n; ++l) xs[l] = x[l < left ? i + l : n - 1];
  gev_columns part{kept[0], kept[1], kept[2], kept[3], {}};
  for (int k = 0; k < 9; ++k) part.terms[k] = kept[4 + k];
  const int valid = gev_block<V>(theta, derivatives, xs, part, 0, outside);
  const int columns = derivatives ? 13 : 4;
  double* to[13] = {c.z, c.lg, c.neg_u, c.t};
  for (int k = 0; k < 9; ++k) to[4 + k] = c.terms[k];
  for (int k = 0; k < columns; ++k)
    for (int l = 0; l < left; ++l) to[k][i + l] = kept[k][l];
  redo(valid, i, left);
  return n;
}

}  // namespace

}  // namespace peakrisk::families_detail
