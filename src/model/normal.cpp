/*
 * Makes standard normal deviates in pairs, handing out one and caching the other, and combines two
 * of them into a correlated slope and intercept. Each such draw uses two deviates, so it leaves
 * the cache as full or as empty as it found it.
 */
#include "model/normal.hpp"

#include <cmath>

#include "model/testing.hpp"
#include "model/uniform.hpp"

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
  const double f = std::sqrt(-2.0 * std::log(s) / s);
  cached_deviate = x * f;
  has_cached_deviate = 1;
  return y * f;
}

void draw_dose_response(double slope, double slope_se, double intercept,
                        double intercept_se, double rho, double* out_slope,
                        double* out_intercept, std::int32_t* state) {
  // Sharing z1 creates the correlation. For rho = 0.6 the intercept weighs z2 by 0.8 and z1 by
  // 0.6, and 0.64 + 0.36 = 1 keeps its standard error at intercept_se.
  const double z1 = normal_deviate(state);
  const double z2 = normal_deviate(state);
  *out_slope = z1 * slope_se + slope;
  *out_intercept = std::sqrt(1.0 - rho * rho) * (z2 * intercept_se) +
                   (rho * intercept_se * z1 + intercept);
}

void draw_dose_response_row(dmat params, std::int32_t row, double* out_first,
                            double* out_second, std::int32_t* state) {
  const dvec p = params[row];
  draw_dose_response(p[1], p[2], p[3], p[4], p[5], out_first, out_second, state);
}

namespace testing {

// Without this, a deviate left over from earlier calls would come first after reseeding.
void reset_normal_cache() {
  has_cached_deviate = 0;
  cached_deviate = 0.0;
}

}  // namespace testing

}  // namespace peakrisk
