#include "peakrisk/random/normal_cdf.hpp"

#include <cmath>

namespace peakrisk {

namespace {

constexpr double n0 = 220.20686791237608;
constexpr double n1 = 221.21359616993112;
constexpr double n2 = 112.0792914978709;
constexpr double n3 = 33.912866078383;
constexpr double n4 = 6.37396220353165;
constexpr double n5 = 0.7003830644436881;
constexpr double n6 = 0.03526249659989109;

constexpr double d0 = 440.41373582475217;  // exactly 2 * n0, so that x = 0 gives 0.5
constexpr double d1 = 793.8265125199484;
constexpr double d2 = 637.3336333788311;
constexpr double d3 = 296.5642487796737;
constexpr double d4 = 86.78073220294608;
constexpr double d5 = 16.06417757920695;
constexpr double d6 = 1.755667163182642;
constexpr double d7 = 0.08838834764831845;  // sqrt(2) / 16

constexpr double sqrt_two_pi = 2.5066282746310002;
constexpr double body_limit = 7.071;
constexpr double result_limit = 37.0;

}  // namespace

double normal_cdf(double x) {
  const double z = std::fabs(x);
  if (z > result_limit) return x > 0.0 ? 1.0 : 0.0;
  const double e = std::exp(-0.5 * z * z);
  double p;
  if (z < body_limit) {
    const double num = (((((n6 * z + n5) * z + n4) * z + n3) * z + n2) * z + n1) * z + n0;
    const double den =
        ((((((d7 * z + d6) * z + d5) * z + d4) * z + d3) * z + d2) * z + d1) * z + d0;
    p = num * e / den;
  } else {
    const double d = e / sqrt_two_pi;
    p = d / (z + 1.0 / (z + 2.0 / (z + 3.0 / (z + 4.0 / (z + 0.65)))));
  }
  return x < 0.0 ? p : 1.0 - p;
}

}  // namespace peakrisk
