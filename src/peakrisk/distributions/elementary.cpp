/*
 * Turns uniform values and normal deviates into other variates by scaling, inversion or
 * exponentiation. The restricted forms redraw until a value fits, so the stream position they
 * leave behind depends on the bounds as well as on the state.
 */
#include "peakrisk/distributions/elementary.hpp"

#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/random/normal.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

double uniform_rv(double lo, double hi, std::int32_t* state) {
  return lo + uniform01(state) * (hi - lo);
}

std::int32_t uniform_int_rv(std::int32_t lo, std::int32_t hi, std::int32_t* state) {
  const std::int64_t n = std::int64_t{hi} - lo + 1;
  // For the range 1 to 6, n is 6 and u = 0.5 gives 1 + 3 = 4.
  const double u = uniform01(state);
  return static_cast<std::int32_t>(lo +
                                   static_cast<std::int64_t>(u * static_cast<double>(n)));
}

double TriRV(double min, double max, double mode, std::int32_t* state) {
  if (mode > max || !(mode >= min)) fatal_error("bad mode in TriRV");
  const double u = uniform01(state);
  // Leaves before f would become 0/0.
  if (max == min) return min;
  // With min 0, max 10 and mode 2, f is 0.2: u = 0.05 gives 1 on the rising side, u = 0.8 gives 6
  // on the falling side.
  const double f = (mode - min) / (max - min);
  if (u > f) return min + (max - min) * (1.0 - std::sqrt((1.0 - f) * (1.0 - u)));
  return min + (max - min) * std::sqrt(f * u);
}

double normal_rv(double mean, double sd, std::int32_t* state) {
  return normal_deviate(state) * sd + mean;
}

double trunc_normal_rv(double mean, double sd, double lo, double hi,
                       std::int32_t* state) {
  if (!(lo <= hi)) fatal_error("empty interval in trunc_normal_rv");
  double x;
  do {
    x = normal_deviate(state) * sd + mean;
  } while (!(lo <= x && x <= hi));
  return x;
}

double lognormal_rv(double mu, double sigma, std::int32_t* state) {
  return portable_exp(normal_deviate(state) * sigma + mu);
}

double trunc_lognormal_rv(double mu, double sigma, double lo, double hi,
                          std::int32_t* state) {
  if (!(lo <= hi)) fatal_error("empty interval in trunc_lognormal_rv");
  double x;
  do {
    x = lognormal_rv(mu, sigma, state);
  } while (!(lo <= x && x <= hi));
  return x;
}

}  // namespace peakrisk
