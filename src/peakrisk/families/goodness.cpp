/*
 * Scores a fitted family against a sample and turns the score into a p-value. The sample is
 * sorted, the family's tail functions are taken at its ordered points, and edf_statistics folds
 * them into three distances. Observed and bootstrap samples pass through the same
 * sorted_statistics, so their A2 values are comparable; the shared bootstrap loop is handed
 * callbacks that draw, refit and place.
 */
#include "peakrisk/families/goodness.hpp"

#include "peakrisk/families/family.hpp"
#include "peakrisk/families/internal/bootstrap.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/numeric/sort.hpp"

namespace peakrisk {

fit_statistics edf_statistics(std::int32_t n, dvec f, dvec log_f, dvec log_s) {
  fit_statistics s;
  double d = 0.0, w = 0.0, a = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    // The empirical distribution steps from (i - 1)/n to i/n at x(i), so both sides of the step
    // are measured: with n = 4, i = 2 and f = 0.3, up is 0.2 and down 0.05.
    const double up = static_cast<double>(i) / n - f[i];
    const double down = f[i] - static_cast<double>(i - 1) / n;
    d = up > d ? up : d;
    d = down > d ? down : d;
    const double e = f[i] - (2.0 * i - 1.0) / (2.0 * n);
    w += e * e;
    a += (2.0 * i - 1.0) * (log_f[i] + log_s[n + 1 - i]);
  }
  s.ks = d;
  s.cvm = 1.0 / (12.0 * n) + w;
  s.ad = -n - a / n;
  return s;
}

namespace {

// The sorted x's statistics at fit; upper (when given) receives S(x(i)),
// f is F(x(i)).
fit_statistics sorted_statistics(const family_fit& fit, std::int32_t n, dvec sorted,
                                 dvec f, dvec upper) {
  owned_dvector lf(1, n), ls(1, n);
  for (std::int32_t i = 1; i <= n; ++i) {
    const tail_values v = tails_of(fit, sorted[i]);
    f[i] = v.f;
    lf[i] = v.log_f;
    ls[i] = v.log_s;
    if (upper.block != nullptr) upper[i] = v.s;
  }
  return edf_statistics(n, f, lf.get(), ls.get());
}

std::uint64_t splitmix64(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace

fit_statistics goodness_of_fit(const family_fit& fit, std::int32_t n, dvec x) {
  owned_dvector s(1, n), f(1, n);
  // The sort works in place, so it gets a copy and the caller's order stays.
  for (std::int32_t i = 1; i <= n; ++i) s[i] = x[i];
  sort(static_cast<std::uint32_t>(n), s.get());
  return sorted_statistics(fit, n, s.get(), f.get(), dvec{});
}

// The mix is one-to-one and the multiplier odd, so two families under one run seed never share a
// seed.
std::uint64_t bootstrap_seed(std::uint64_t run_seed, family f) {
  return splitmix64(run_seed ^
                    (0x5851f42d4c957f2dull * (1u + static_cast<std::uint32_t>(f))));
}

generator bootstrap_generator(std::uint64_t seed) {
  // A clock value of the classic range: it fits every time_t, the 32-bit
  // one of the WebAssembly build too, so that the page gets these bytes.
  return seeded_generator(static_cast<std::time_t>(1 + splitmix64(seed) % 2147483646u));
}

bootstrap_result parametric_bootstrap(const family_fit& fit, std::int32_t n, dvec x,
                                      std::uint64_t seed, std::int32_t samples) {
  if (!fitted(fit)) return {};
  const double ad = goodness_of_fit(fit, n, x).ad;
  generator g = bootstrap_generator(seed);
  return families_detail::run_bootstrap(
      n, ad, samples, g,
      [&](double u) { return u < 0.5 ? quantile_of(fit, u) : isf_of(fit, 1.0 - u); },
      [&](std::int32_t m, dvec sorted, dvec lower, dvec upper, std::uint32_t* flags) {
        // Estimating the parameters pulls F towards the sample and lowers A2, in the observed
        // sample too; scoring the draws at the original fit instead would make the p-value too
        // large.
        const family_fit refit = fit_or_fallback(fit_family(fit.id, m, sorted), fit);
        *flags = refit.flags;
        return sorted_statistics(refit, m, sorted, lower, upper).ad;
      },
      [&](double p, double q) { return p < 0.5 ? quantile_of(fit, p) : isf_of(fit, q); });
}

}  // namespace peakrisk
