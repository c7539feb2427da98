// The families' years on lanes (numeric/lanes.hpp): each family's draw
// from the truncated interval, and its decimal logarithm, as templates over
// a lane type V of numeric's internal lanes headers (or their twins), with
// the blocks that run them and the one dispatch over a path.
//
// Each lane runs the one-value form's IEEE operations in its order (the
// cores of numeric's exp_log_core.hpp and distributions' qnormal_body.hpp,
// selections by masks where the one-value form picks), so a lane's value
// has the one-value form's bits. A lane whose argument lies outside what
// the cores take (a head of the logarithm that is not a normal positive
// double, an exponent outside [-707, 709], a qnormal tail beyond r = 5, a
// log10 the short path is not sure of) is marked, and the block's marked
// lanes are done again by the one-value form (draw, draw_log10 of the
// family's header), or for the log10 alone by portable_log10. So every
// path gives the same bits, the lanes being a matter of speed alone.
//
// Internal linkage, as exp_log_core.hpp explains: each file that includes
// it compiles its own copy for its own instruction set (the wider ones in
// draws_avx2.cpp and draws_avx512.cpp). It must include the lane type's
// header and its table rows (exp_log_rows_*.hpp) first. Not installed.
#pragma once

#include <cstdint>

#include "peakrisk/distributions/internal/qnormal_body.hpp"
#include "peakrisk/families/gev.hpp"
#include "peakrisk/families/gumbel.hpp"
#include "peakrisk/families/internal/lanes_wide.hpp"
#include "peakrisk/families/lognormal.hpp"
#include "peakrisk/families/weibull.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/internal/exp_log_core.hpp"
#include "peakrisk/numeric/internal/exp_log_rows_sse2.hpp"
#include "peakrisk/numeric/internal/twin.hpp"
#include "peakrisk/numeric/lanes.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk::families_detail {

namespace {  // NOLINT(google-build-namespaces): see above

constexpr double inv_ln10 = 0.43429448190325182765;

// (e^a - 1)/a for |a| <= 0.1: sum of a^k/(k+1)!, k = 0..10 (gev.hpp).
template <class V>
[[gnu::always_inline]] inline V excess_series(V a) {
  constexpr double c[11] = {1.0,          1.0 / 2,       1.0 / 6,       1.0 / 24,
                            1.0 / 120,    1.0 / 720,     1.0 / 5040,    1.0 / 40320,
                            1.0 / 362880, 1.0 / 3628800, 1.0 / 39916800};
  V r = V(c[10]);
  for (int k = 9; k >= 0; --k) r = V(c[k]) + a * r;
  return r;
}

inline double clamp_one(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Per lane v < lo ? lo : (v > hi ? hi : v), as the families' clamp.
template <class V>
[[gnu::always_inline]] inline V clamped(V v, double lo, double hi) {
  return if_less(v, V(lo), V(lo), if_less(V(hi), v, V(hi), v));
}

// The uniforms of lanes i.. (lanes_wide.hpp): from the table values as
// uniform01_of forms each, the cap as the same selection.
template <class V>
[[gnu::always_inline]] inline V uniforms_at(const year_uniforms& u, std::int32_t i) {
  if (u.values.block == nullptr) return V::load(&u.u[i]);
  const V r = V(uniform01_smallest) * V::load_int32s(&u.values[i]);
  return if_less(V(uniform01_largest), r, V(uniform01_largest), r);
}

// The logarithm, where *valid marks its argument a normal positive double.
template <class V>
[[gnu::always_inline]] inline V log_of(V x, int* valid) {
  *valid &= within_lanes(x, smallest_normal, largest);
  return log_value(x);
}

// The exponential, where *valid marks its argument in [-707, 709] (a normal
// result, the scaling a plain product).
template <class V>
[[gnu::always_inline]] inline V exp_of(V x, int* valid) {
  *valid &= within_lanes(x, -707.0, 709.0);
  return exp_lanes{}(x);
}

// -ln p (lower) or -ln q of the point of u, as -log_lower_of and
// -log_upper_of form it (interval.hpp): the held probability where it is
// held directly, 1 minus the other otherwise, logged as its two-sum's head
// plus the rest.
template <class V>
[[gnu::always_inline]] inline V minus_log_held(const interval_mass& m, bool lower, V u,
                                               int* valid) {
  const V p = V(m.lower) + u * V(m.width);
  const V q = V(m.upper) + (V(1.0) - u) * V(m.width);
  const V half = V(0.5);
  // Lower: p where p < 1/2, else 1 - q; upper: q where p >= 1/2, else 1 - p.
  const V a = lower ? if_less(p, half, p, V(1.0)) : if_less(p, half, V(1.0), q);
  const V b =
      lower ? if_less(p, half, V(0.0), negated(q)) : if_less(p, half, negated(p), V(0.0));
  V s, e;
  two_sum(a, b, &s, &e);
  const V rest = e * (V(2.0) - s);
  return V(-1.0) * (log_of(s, valid) + rest);
}

// The standard normal deviate of the point of u (lognormal.cpp's
// deviate_of): qnormal of the held probability, its sign by the side.
// Every lane by the central form; where a block has a tail, every lane by
// the near tail's too, and each keeps its own.
template <class V>
[[gnu::always_inline]] inline V deviate_lanes(const interval_mass& m, V u, int* valid) {
  constexpr int all = static_cast<int>((1ull << V::n) - 1);
  const V p = V(m.lower) + u * V(m.width);
  const V q = V(m.upper) + (V(1.0) - u) * V(m.width);
  const V prob = if_less(p, V(0.5), p, q);
  const V d = prob - V(0.5);
  V z = central(d);
  const int inside = within_lanes(d, -0.425, 0.425);
  if (inside != all) {
    int tail = all;
    const V r = if_less(d, V(0.0), prob, V(1.0) - prob);
    const V s = square_root(negated(log_of(r, &tail)));
    tail &= within_lanes(s, 0.0, 5.0);
    const V v = near_tail(s);
    z = if_less(V(0.425), magnitude(d), if_less(d, V(0.0), negated(v), v), z);
    *valid &= inside | tail;
  }
  return if_less(p, V(0.5), z, negated(z));
}

// The years of each family, in two stages (the one-value form's operations
// in its order, the family's header explaining them): first(u) from the
// uniforms, then(v) from its values to the year or its decimal logarithm;
// each marks in *valid the lanes whose values it can give, and one(u) is
// the one-value form for the others.

template <class V>
struct lognormal_years {
  const lognormal_interval& t;
  [[gnu::always_inline]] V first(V u, int* valid) const {
    return deviate_lanes(t.m, u, valid);
  }
  [[gnu::always_inline]] V then(V z, int* valid) const {
    return clamped(exp_of(V(t.d.meanlog) + V(t.d.sdlog) * z, valid), t.m.lo, t.m.hi);
  }
  double one(double u) const { return draw(t, u); }
};

template <class V>
struct lognormal_log10_years {
  const lognormal_interval& t;
  [[gnu::always_inline]] V first(V u, int* valid) const {
    return deviate_lanes(t.m, u, valid);
  }
  [[gnu::always_inline]] V then(V z, int*) const {
    return clamped((V(t.d.meanlog) + V(t.d.sdlog) * z) * V(inv_ln10), t.log10_lo,
                   t.log10_hi);
  }
  double one(double u) const { return draw_log10(t, u); }
};

template <class V>
struct weibull_years {
  const weibull_interval& t;
  [[gnu::always_inline]] V first(V u, int* valid) const {
    return minus_log_held(t.m, false, u, valid);
  }
  [[gnu::always_inline]] V then(V y, int* valid) const {
    const V l = log_of(y, valid);
    return clamped(V(t.d.scale) * exp_of(l * V(t.inv_shape), valid), t.m.lo, t.m.hi);
  }
  double one(double u) const { return draw(t, u); }
};

template <class V>
struct weibull_log10_years {
  const weibull_interval& t;
  [[gnu::always_inline]] V first(V u, int* valid) const {
    return minus_log_held(t.m, false, u, valid);
  }
  [[gnu::always_inline]] V then(V y, int* valid) const {
    return clamped(V(t.log10_scale) + log_of(y, valid) * V(t.log10e_over_shape),
                   t.log10_lo, t.log10_hi);
  }
  double one(double u) const { return draw_log10(t, u); }
};

template <class V>
struct gumbel_years {
  const gumbel_interval& t;
  [[gnu::always_inline]] V first(V u, int* valid) const {
    return minus_log_held(t.m, true, u, valid);
  }
  [[gnu::always_inline]] V then(V y, int* valid) const {
    return clamped(V(t.d.location) - V(t.d.scale) * log_of(y, valid), t.m.lo, t.m.hi);
  }
  double one(double u) const { return draw(t, u); }
};

template <class V>
struct gev_years {
  const gev_interval& t;
  [[gnu::always_inline]] V first(V u, int* valid) const {
    return minus_log_held(t.m, true, u, valid);
  }
  [[gnu::always_inline]] V then(V y, int* valid) const {
    const V l = log_of(y, valid);
    if (t.series)
      return clamped(
          V(t.d.location) - V(t.d.scale) * l * excess_series(V(-t.d.shape) * l), t.m.lo,
          t.m.hi);
    // The logarithm of a normal double lies in [-708.4, 709.8]: for a shape
    // within 0.99 of 0 (every fitted one, held to [-1/2, 1/2]) its product
    // with the shape lies inside the exponential's lanes without a test.
    const V a = l * V(-t.d.shape);
    const V e =
        t.d.shape >= -0.99 && t.d.shape <= 0.99 ? exp_lanes{}(a) : exp_of(a, valid);
    return clamped(V(t.d.location) + V(t.scale_over_shape) * (e - V(1.0)), t.m.lo,
                   t.m.hi);
  }
  double one(double u) const { return draw(t, u); }
};

// y[i] from the uniforms of i = first.. in blocks of V::n while a whole
// block fits (y may be u), the first i not done: years' stages each in one
// pass over a part of up to 512 values, which a buffer keeps between them
// (each stage has few values live, so that four registers side by side
// keep theirs in registers: measured 13 to 15 % faster than one pass of
// every stage, which spilled); lanes not valid by years.one. With log10, a
// last stage takes the clamped decimal logarithm of the year, as
// draw_log10 forms it for the families whose log10 is that of the year, by
// log10's short path (exp_log_core.hpp) where it is sure and by
// portable_log10 of the year where it is not; then draw_log10 stands for
// years.one.
template <class V, bool log10, class Years>
std::int32_t years_in_blocks(std::int32_t first, std::int32_t count,
                             const year_uniforms& u, dvec y, const Years& years) {
  constexpr int n = V::n, all = static_cast<int>((1ull << n) - 1);
  constexpr std::int32_t part = 512;
  double v[part];
  int valid[part / n];
  std::int32_t i = first;
  while (i + n - 1 <= count) {
    const std::int32_t len = count - i + 1 < part ? (count - i + 1) / n * n : part;
    for (std::int32_t b = 0; b < len; b += n) {
      int m = all;
      store(&v[b], years.first(uniforms_at<V>(u, i + b), &m));
      valid[b / n] = m;
    }
    for (std::int32_t b = 0; b < len; b += n)
      store(&v[b], years.then(V::load(&v[b]), &valid[b / n]));
    for (std::int32_t b = 0; b < len; b += n) {
      int sure = all;
      V r = V::load(&v[b]);
      if constexpr (log10) {
        const V x = r;
        r = clamped(log10_short(x, &sure), years.t.log10_lo, years.t.log10_hi);
        // The short path's range, tested only where the interval leaves it
        // (a valid year lies in the interval; a NaN fails the path's own
        // test).
        if (!(years.t.m.lo >= 0x1p-60 && years.t.m.hi <= 0x1p60))
          sure &= within_lanes(x, 0x1p-60, 0x1p60);
      }
      const int m = valid[b / n];
      if ((m & sure) == all) {
        store(&y[i + b], r);
        continue;
      }
      double kept[n];
      store(kept, uniforms_at<V>(u, i + b));
      store(&y[i + b], r);
      for (int l = 0; l < n; ++l) {
        if ((m >> l & 1) == 0)
          y[i + b + l] = log10 ? draw_log10(years.t, kept[l]) : years.one(kept[l]);
        else if ((sure >> l & 1) == 0)
          y[i + b + l] =
              clamp_one(portable_log10(v[b + l]), years.t.log10_lo, years.t.log10_hi);
      }
    }
    i += len;
  }
  return i;
}

// In four registers side by side (twin<twin<V>>: each chain of dependent
// operations overlaps three others, measured a fifth to a third faster
// than two on every path), then in two and in one for what is left.
template <template <class> class Years, bool log10, class V, class Interval>
std::int32_t years_side_by_side(const Interval& t, std::int32_t first, std::int32_t count,
                                const year_uniforms& u, dvec x) {
  first =
      years_in_blocks<twin<twin<V>>, log10>(first, count, u, x, Years<twin<twin<V>>>{t});
  first = years_in_blocks<twin<V>, log10>(first, count, u, x, Years<twin<V>>{t});
  return years_in_blocks<V, log10>(first, count, u, x, Years<V>{t});
}

// The blocks of each family on lane type V, the years or (log10) their
// decimal logarithms, from first.
template <class V>
std::int32_t years_blocks(const lognormal_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x) {
  return log10
             ? years_side_by_side<lognormal_log10_years, false, V>(t, first, count, u, x)
             : years_side_by_side<lognormal_years, false, V>(t, first, count, u, x);
}
template <class V>
std::int32_t years_blocks(const weibull_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x) {
  return log10 ? years_side_by_side<weibull_log10_years, false, V>(t, first, count, u, x)
               : years_side_by_side<weibull_years, false, V>(t, first, count, u, x);
}
template <class V>
std::int32_t years_blocks(const gumbel_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x) {
  return log10 ? years_side_by_side<gumbel_years, true, V>(t, first, count, u, x)
               : years_side_by_side<gumbel_years, false, V>(t, first, count, u, x);
}
template <class V>
std::int32_t years_blocks(const gev_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x) {
  return log10 ? years_side_by_side<gev_years, true, V>(t, first, count, u, x)
               : years_side_by_side<gev_years, false, V>(t, first, count, u, x);
}

// The array form over u[1..count] on a path (x may be u): the path's own
// blocks (draws_wide.hpp), then SSE2's for what is left of any path but
// the scalar one, then the one-value form for the last few.
template <class Interval>
void years_on_path(lane_path path, const Interval& t, bool log10, std::int32_t count,
                   const year_uniforms& u, dvec x) {
  std::int32_t i = 1;
#if defined(PEAKRISK_WIDE_LANES)
  if (path == lane_path::avx512) i = years_avx512(t, log10, i, count, u, x);
  if (path == lane_path::avx2) i = years_avx2(t, log10, i, count, u, x);
#endif
#if defined(__SSE2__)
  if (path != lane_path::scalar) i = years_blocks<d2>(t, log10, i, count, u, x);
#endif
  for (; i <= count; ++i) {
    const double v = u.values.block != nullptr ? uniform01_of(u.values[i]) : u.u[i];
    x[i] = log10 ? draw_log10(t, v) : draw(t, v);
  }
}

}  // namespace

}  // namespace peakrisk::families_detail
