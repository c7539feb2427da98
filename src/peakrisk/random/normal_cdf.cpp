#include "peakrisk/random/normal_cdf.hpp"

#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/internal/lanes_sse2.hpp"
#include "peakrisk/numeric/internal/twin.hpp"
#include "peakrisk/random/internal/normal_cdf_body.hpp"
#include "peakrisk/random/internal/normal_cdf_wide.hpp"

namespace peakrisk {

namespace {

constexpr double sqrt_two_pi = 2.5066282746310002;
constexpr double result_limit = 37.0;

double exponential_of(double z) {
  return portable_exp(-0.5 * z * z);
}

double from_lower_tail(double x, double p) {
  return x < 0.0 ? p : 1.0 - p;
}

}  // namespace

double normal_cdf(double x) {
  const double z = std::fabs(x);
  if (z > result_limit) return x > 0.0 ? 1.0 : 0.0;
  const double e = exponential_of(z);
  double p;
  if (z < body_limit) {
    p = body_tail(z, e);
  } else {
    const double d = e / sqrt_two_pi;
    p = d / (z + 1.0 / (z + 2.0 / (z + 3.0 / (z + 4.0 / (z + 0.65)))));
  }
  return from_lower_tail(x, p);
}

namespace {

void staged(lane_path path, std::int32_t count, dvec x, dvec p, double* sum,
            const probit_line* line = nullptr) {
  // The line's values, and the exponentials' arguments, on the path's lanes
  // (then SSE2's two pairs for what is left of a wider path, then one at a
  // time); the exponentials several at a time.
  std::int32_t first = 0;
#if defined(PEAKRISK_WIDE_LANES)
  if (path == lane_path::avx512)
    first = normal_arguments_avx512(first, count, &x[1], &p[1], line);
  if (path == lane_path::avx2)
    first = normal_arguments_avx2(first, count, &x[1], &p[1], line);
#endif
#if defined(__SSE2__)
  if (path != lane_path::scalar)
    first = arguments_in_blocks<twin<d2>>(first, count, &x[1], &p[1], line);
#endif
  for (std::int32_t i = first + 1; i <= count; ++i) {
    if (line != nullptr) x[i] = x[i] * line->slope + line->intercept;
    const double z = std::fabs(x[i]);
    p[i] = -0.5 * z * z;
  }
  portable_exps(path, count, p, p);
  // Over every argument, the body's value where it applies and a harmless
  // one elsewhere (no trap: the environment stays in its default state):
  // the path's blocks, then SSE2's two pairs for what is left of a wider
  // path, then one at a time.
  const double sum_before = sum != nullptr ? *sum : 0.0;
  double running = sum_before;
  double* const add_to = sum != nullptr ? &running : nullptr;
  std::int32_t done = 0;
  bool outside = false;
  [[maybe_unused]] const double* const xs = &x[1];
  [[maybe_unused]] double* const ps = &p[1];
#if defined(PEAKRISK_WIDE_LANES)
  if (path == lane_path::avx512)
    done = normal_body_avx512(done, count, xs, ps, &outside, add_to);
  if (path == lane_path::avx2)
    done = normal_body_avx2(done, count, xs, ps, &outside, add_to);
#endif
#if defined(__SSE2__)
  if (path != lane_path::scalar)
    done = body_in_blocks<twin<d2>>(done, count, xs, ps, &outside, add_to);
#endif
  for (std::int32_t i = done + 1; i <= count; ++i) {
    p[i] = from_lower_tail(x[i], body_tail(std::fabs(x[i]), p[i]));
    outside |= !(std::fabs(x[i]) < body_limit);
    running += p[i];
  }
  if (outside) {
    for (std::int32_t i = 1; i <= count; ++i)
      if (!(std::fabs(x[i]) < body_limit)) p[i] = normal_cdf(x[i]);
    // Some results changed after they were added: the sum again, in order.
    running = sum_before;
    for (std::int32_t i = 1; i <= count; ++i) running += p[i];
  }
  if (sum != nullptr) *sum = running;
}

}  // namespace

void normal_cdfs(lane_path path, std::int32_t count, dvec x, dvec p) {
  staged(path, count, x, p, nullptr);
}

void normal_cdfs_summed(lane_path path, std::int32_t count, dvec x, dvec p, double* sum) {
  staged(path, count, x, p, sum);
}

void probit_risks_summed(lane_path path, std::int32_t count, dvec t, double slope,
                         double intercept, dvec p, double* sum) {
  const probit_line line{slope, intercept};
  staged(path, count, t, p, sum, &line);
}

void normal_cdfs(std::int32_t count, dvec x, dvec p) {
  staged(widest_lane_path(), count, x, p, nullptr);
}

void normal_cdfs_summed(std::int32_t count, dvec x, dvec p, double* sum) {
  staged(widest_lane_path(), count, x, p, sum);
}

}  // namespace peakrisk
