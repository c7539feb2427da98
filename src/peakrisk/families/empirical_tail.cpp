/*
 * Judges the exponential tail on the k largest peaks of a sorted record. The tail_fit made by
 * fit_tail is the input of tail_bootstrap, which draws from its threshold and scale and compares
 * with its A2. Both score their values through excess_statistics, so the record and the simulated
 * samples are measured by one rule.
 */
#include "peakrisk/families/empirical_tail.hpp"

#include "peakrisk/families/internal/bootstrap.hpp"
#include "peakrisk/families/internal/tails.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/owned.hpp"

namespace peakrisk {

namespace {

constexpr double log_smallest = -744.4400719213812;  // ln(2^-1074)

// The statistics of y[1..k] (sorted) against the exponential excess over
// threshold with the given scale; lower and upper (when given) receive G and
// 1 - G; *tie whether a value lies on the threshold.
fit_statistics excess_statistics(std::int32_t k, dvec y, double threshold, double scale,
                                 dvec lower, dvec upper, bool* tie) {
  owned_dvector f(1, k), lf(1, k), ls(1, k);
  *tie = false;
  for (std::int32_t i = 1; i <= k; ++i) {
    const double e = (y[i] - threshold) / scale;
    f[i] = -portable_expm1(-e);
    ls[i] = -e;
    if (e > 0.0) {
      lf[i] = families_detail::log1mexp(e);
    } else {
      lf[i] = log_smallest;
      *tie = true;
    }
    if (lower.block != nullptr) lower[i] = f[i];
    // Taken from the exponential itself, since 1 - f[i] would lose its digits where f[i] is close
    // to 1.
    if (upper.block != nullptr) upper[i] = portable_exp(-e);
  }
  return edf_statistics(k, f.get(), lf.get(), ls.get());
}

}  // namespace

tail_fit fit_tail(std::int32_t n, std::int32_t k, dvec x) {
  tail_fit t;
  t.n = n;
  t.k = k;
  t.threshold = x[n - k];
  t.scale = tail_scale(n, k, x);
  double sum = 0.0;
  for (std::int32_t i = n - k + 1; i <= n; ++i) sum += x[i] - t.threshold;
  t.mean_excess = sum / k;
  t.log_likelihood = -k * portable_log(t.scale) - sum / t.scale;
  // A shifted view, not a copy: with n = 36 and k = 3, y[1] is x[34] and y[3] is x[36].
  const dvec y{x.block, x.shift + (n - k)};  // y[i] = x[n - k + i]
  t.statistics =
      excess_statistics(k, y, t.threshold, t.scale, dvec{}, dvec{}, &t.tie_at_threshold);
  return t;
}

bootstrap_result tail_bootstrap(const tail_fit& fit, std::uint64_t seed,
                                std::int32_t samples) {
  generator g = bootstrap_generator(seed);
  const double thr = fit.threshold, scale = fit.scale;
  // This part of the scale rests on the kept threshold and k alone, so it is formed once; the mean
  // excess is found anew for each sample.
  const double mean_term = 0.5 * thr / fit.k;
  return families_detail::run_bootstrap(
      fit.k, fit.statistics.ad, samples, g,
      [&](double u) {
        // For a small u, 1 - u would round away low digits of u, which log1p keeps; u = 0.5 gives
        // thr + 0.693 scale.
        return thr - scale * (u < 0.5 ? portable_log1p(-u) : portable_log(1.0 - u));
      },
      [&](std::int32_t m, dvec sorted, dvec lower, dvec upper, std::uint32_t* flags) {
        double sum = 0.0;
        for (std::int32_t i = 1; i <= m; ++i) sum += sorted[i] - thr;
        bool tie;
        *flags = 0;
        return excess_statistics(m, sorted, thr, sum / m + mean_term, lower, upper, &tie)
            .ad;
      },
      [&](double p, double q) {
        return thr - scale * (p < 0.5 ? portable_log1p(-p) : portable_log(q));
      });
}

}  // namespace peakrisk
