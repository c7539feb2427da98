#include "peakrisk/random/normal.hpp"

#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/random/testing.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

namespace {

int has_cached_deviate = 0;
double cached_deviate = 0.0;

}  // namespace

double normal_deviate(std::int32_t* state) {
  if (has_cached_deviate) {
    has_cached_deviate = 0;
    return cached_deviate;
  }
  double x, y, s;
  do {
    x = 2.0 * uniform01(state) - 1.0;
    y = 2.0 * uniform01(state) - 1.0;
    s = x * x + y * y;
  } while (s >= 1.0 || s == 0.0);
  const double f = std::sqrt(-2.0 * portable_log(s) / s);
  cached_deviate = x * f;
  has_cached_deviate = 1;
  return y * f;
}

namespace testing {

void reset_normal_cache() {
  has_cached_deviate = 0;
  cached_deviate = 0.0;
}

}  // namespace testing

}  // namespace peakrisk
