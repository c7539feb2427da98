/*
 * Builds a family of variates on one gamma generator: beta is the share of one gamma variate in
 * the sum of two, and Student t divides a normal deviate by the root of a scaled chi-square.
 * Rejection makes the number of uniform values vary, so a changed acceptance test can shift the
 * later draws of the same stream.
 */
#include "peakrisk/distributions/gamma_family.hpp"

#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/random/normal.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

namespace {

constexpr double gs_e = 2.7182818284591;
constexpr double gb_minus_ln4 = -1.3862943611199;
constexpr double gb_d = 2.50407739677627;
constexpr double gb_theta = 4.5;

double gamma_gs(double shape, std::int32_t* state) {
  const double b = (gs_e + shape) / gs_e;
  for (;;) {
    // p covers two pieces: up to 1 it gives x at most 1, above 1 it gives x from about 1 upward.
    // With shape 0.5, b is about 1.18 and p = 0.81 gives x = 0.81^2 = 0.656.
    const double p = b * uniform01(state);
    if (p <= 1.0) {
      const double x = portable_exp(portable_log(p) / shape);
      if (uniform01(state) > portable_exp(-x)) continue;
      return x;
    }
    const double x = -portable_log((b - p) / shape);
    if (uniform01(state) > portable_pow(x, shape - 1.0)) continue;
    return x;
  }
}

double gamma_gb(double shape, std::int32_t* state) {
  const double a = 1.0 / std::sqrt(2.0 * shape - 1.0);
  const double b = shape + gb_minus_ln4;
  const double c = shape + 1.0 / a;
  for (;;) {
    const double u1 = uniform01(state);
    const double u2 = uniform01(state);
    const double v = clamp700(a * portable_log(u1 / (1.0 - u1)));
    const double x = shape * portable_exp(v);
    const double z = u1 * u1 * u2;
    const double r = b + c * v - x;
    if (r + gb_d - gb_theta * z >= 0.0) return x;
    if (portable_log(z) <= r) return x;
  }
}

}  // namespace

double clamp700(double x) {
  if (x > 700.0) return 700.0;
  if (x < -700.0) return -700.0;
  return x;
}

double gamma_rv(double shape, double scale, std::int32_t* state) {
  if (!(shape > 0.0)) fatal_error("shape <= 0 in gamma_rv");
  const double x = shape <= 1.0 ? gamma_gs(shape, state) : gamma_gb(shape, state);
  return x * scale;
}

double beta_rv(double p, double q, double lo, double hi, std::int32_t* state) {
  // Both shapes are checked here, so that a bad q is caught before g1 uses up part of the stream.
  if (!(p > 0.0) || !(q > 0.0)) fatal_error("shape <= 0 in beta_rv");
  const double g1 = gamma_rv(p, 1.0, state);
  const double g2 = gamma_rv(q, 1.0, state);
  return lo + (hi - lo) * g1 / (g1 + g2);
}

double chisq_rv(std::int32_t n, std::int32_t* state) {
  // Chi-square with n degrees of freedom is a gamma variate of shape n/2 and scale 2: n = 6 gives
  // shape 3.
  if (n >= 6) return gamma_rv(static_cast<double>(n) * 0.5, 2.0, state);
  double s = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const double z = normal_deviate(state);
    s += z * z;
  }
  return s;
}

double student_t_rv(std::int32_t n, std::int32_t* state) {
  if (n <= 0) fatal_error("degrees of freedom <= 0 in student_t_rv");
  const double z = normal_deviate(state);
  const double c = chisq_rv(n, state);
  return z / std::sqrt(c / static_cast<double>(n));
}

}  // namespace peakrisk
