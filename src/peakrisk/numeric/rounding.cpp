/*
 * Rounds by floor, then settles NaN and out-of-range results before the cast, which would be
 * undefined for them.
 */
#include "peakrisk/numeric/rounding.hpp"

#include <cmath>

namespace peakrisk {

std::int32_t lround(double x) {
  const double f = std::floor(x);
  // For -2.5, f is -3 and x only equals f + 0.5, so -3 stays.
  const double r = (x > f + 0.5) ? f + 1.0 : f;
  if (!(r == r)) return 0;
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

}  // namespace peakrisk
