// The root of a profile equation on (0, infinity), shared by the Weibull
// shape and the Gumbel scale.
#pragma once

#include <cmath>
#include <cstdint>

namespace peakrisk::families_detail {

struct root_result {
  double x = 0.0;
  std::int32_t evaluations = 0;
  bool converged = false;
};

// The one root of f on (0, inf), f rising through it (rising) or falling,
// by Newton's method from x0 inside a bracket that each evaluation narrows:
// a step that would leave the bracket is replaced by its midpoint, or by
// doubling (halving) while its upper (lower) end is still open. It stops
// when f is exactly 0 or a step is below 2^-50 of x (4 ulp), after at most
// 200 evaluations. f(x, &value, &slope).
template <class F>
root_result positive_root(double x0, bool rising, F f) {
  root_result r;
  double x = x0, lo = 0.0, hi = 0.0;  // hi = 0: still open
  constexpr std::int32_t max_evaluations = 200;
  while (r.evaluations < max_evaluations) {
    ++r.evaluations;
    double v, dv;
    f(x, &v, &dv);
    if (v == 0.0) {
      r.converged = true;
      break;
    }
    if ((v < 0.0) == rising)
      lo = x;
    else
      hi = x;
    double next = x - v / dv;
    if (!(next > lo) || (hi > 0.0 && !(next < hi)))
      next = hi > 0.0 ? (lo > 0.0 ? 0.5 * (lo + hi) : 0.5 * hi) : 2.0 * lo;
    const double step = next - x;
    x = next;
    if (std::fabs(step) <= 0x1p-50 * x) {
      r.converged = true;
      break;
    }
  }
  r.x = x;
  return r;
}

}  // namespace peakrisk::families_detail
