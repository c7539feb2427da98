/*
 * Turns accepted pairs of uniform draws into normal deviates, returning one and keeping its
 * partner in the generator for the next call.
 */
#include "peakrisk/random/normal.hpp"

#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/random/internal/testing.hpp"
#include "peakrisk/random/internal/word_generator.hpp"

namespace peakrisk {

double normal_deviate(generator& g) {
  if (g.has_deviate) {
    g.has_deviate = false;
    return g.deviate;
  }
  double x, y, s;
  do {
    x = 2.0 * uniform01(g) - 1.0;
    y = 2.0 * uniform01(g) - 1.0;
    s = x * x + y * y;
  } while (s >= 1.0 || s == 0.0);
  // s < 1 makes the log negative, so the root is real; s > 0 keeps the division finite.
  const double f = std::sqrt(-2.0 * portable_log(s) / s);
  g.deviate = x * f;
  g.has_deviate = true;
  return y * f;
}

// When a deviate is cached, *state comes back unchanged.
double normal_deviate(std::int32_t* state) {
  return on_word(state, [](generator& g) { return normal_deviate(g); });
}

namespace testing {

void reset_normal_cache() {
  word_generator().has_deviate = false;
  word_generator().deviate = 0.0;
}

}  // namespace testing

}  // namespace peakrisk
