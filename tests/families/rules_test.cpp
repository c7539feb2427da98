// The rules every fit applies (samples that cannot be fitted, the GEV shape
// held to its range), the parametric bootstrap, and the empirical tail.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "families/reference.hpp"
#include "peakrisk/families/empirical_tail.hpp"
#include "peakrisk/families/family.hpp"
#include "peakrisk/families/goodness.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/numeric/views.hpp"

namespace {

using namespace peakrisk;
using peakrisk_test::family_records;
using peakrisk_test::family_sample;

constexpr family parametric[] = {family::lognormal, family::weibull, family::gumbel,
                                 family::gev};

bool finite_fit(const family_fit& f) {
  bool ok = std::isfinite(f.log_likelihood);
  for (double p : f.parameters) ok = ok && std::isfinite(p);
  return ok;
}

// Which families can fit a sample: a table of samples that no fit, or only
// the GEV, refuses, each with the families that must be flagged.
TEST(FamilyRules, SamplesThatCannotBeFitted) {
  struct sample_case {
    const char* name;
    std::vector<double> x;
    std::vector<family> unfittable;
  };
  const std::vector<sample_case> cases = {
      {"all equal", {42.0, 42.0, 42.0, 42.0, 42.0}, {parametric, parametric + 4}},
      {"one value", {42.0}, {parametric, parametric + 4}},
      {"two distinct values", {20.0, 20.0, 30.0, 30.0, 30.0}, {family::gev}},
      {"the smallest two thirds",
       {10, 10, 10, 10, 10, 10, 10, 10, 20, 30, 40, 50},
       {family::gev}},
  };
  family_fit fallback;
  fallback.id = family::gumbel;
  fallback.parameters[0] = 40.0;
  fallback.parameters[1] = 12.0;
  fallback.log_likelihood = -100.0;
  for (const sample_case& c : cases) {
    std::vector<double> xs = c.x;
    const std::int32_t n = static_cast<std::int32_t>(xs.size());
    const dvec x = convert_dvector(xs.data(), 1, n);
    for (family f : parametric) {
      const family_fit fit = fit_family(f, n, x);
      bool refused = false;
      for (family u : c.unfittable) refused = refused || u == f;
      const std::string what = std::string(c.name) + ", " + row_of(f).name;
      EXPECT_EQ(!fitted(fit), refused) << what;
      EXPECT_TRUE(finite_fit(fit)) << what;
      if (!refused) continue;
      EXPECT_FALSE(standard_errors(fit, n, x).ok) << what;
      EXPECT_EQ(parametric_bootstrap(fit, n, x, 1).samples, 0) << what;
      fallback.id = f;
      const family_fit used = fit_or_fallback(fit, fallback);
      EXPECT_EQ(used.flags, fit_unfittable | fit_fallback) << what;
      EXPECT_EQ(used.parameters[0], 40.0) << what;
      EXPECT_EQ(used.n, n) << what;
    }
  }
}

// The GEV shape is held to [-1/2, 1/2]: a sample whose unrestricted estimate
// lies beyond either end is fitted on the bound, flagged, with the errors of
// location and scale alone; the likelihood there is the best over the range.
TEST(FamilyRules, GevShapeHeldToItsRange) {
  std::vector<double> heavy = family_sample("ties12");  // unrestricted shape > 1/2
  std::vector<double> flat;  // crowded below its upper end: shape < -1/2
  for (int i = 1; i <= 20; ++i) flat.push_back(100.0 - 100.0 * (i / 21.0) * (i / 21.0));
  struct held_case {
    std::vector<double>* x;
    double bound;
  };
  for (const held_case& c : {held_case{&heavy, 0.5}, held_case{&flat, -0.5}}) {
    const std::int32_t n = static_cast<std::int32_t>(c.x->size());
    const dvec x = convert_dvector(c.x->data(), 1, n);
    const family_fit fit = fit_family(family::gev, n, x);
    EXPECT_EQ(fit.flags, fit_shape_at_bound) << c.bound;
    EXPECT_EQ(fit.parameters[2], c.bound);
    const fit_errors e = standard_errors(fit, n, x);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.se[2], 0.0);
    EXPECT_GT(e.se[1], 0.0);
    // No point of the range nearby does better, whatever its location and scale.
    for (double step : {-0.05, 0.05}) {
      const double shape = c.bound + step;
      if (shape < gev_shape_lowest || shape > gev_shape_highest) continue;
      for (double dm : {-0.5, 0.0, 0.5})
        for (double ds : {0.95, 1.0, 1.05}) {
          const gev_dist d{fit.parameters[0] + dm, fit.parameters[1] * ds, shape};
          EXPECT_LT(log_likelihood(d, n, x), fit.log_likelihood);
        }
    }
  }
}

TEST(FamilyBootstrap, PValueEnvelopeAndItsSeed) {
  std::vector<double> xs = family_sample("riverside");
  const dvec x = convert_dvector(xs.data(), 1, 36);
  for (family f : parametric) {
    const family_fit fit = fit_family(f, 36, x);
    const bootstrap_result a = parametric_bootstrap(fit, 36, x, bootstrap_seed(7, f));
    const bootstrap_result b = parametric_bootstrap(fit, 36, x, bootstrap_seed(7, f));
    const bootstrap_result c = parametric_bootstrap(fit, 36, x, bootstrap_seed(8, f));
    EXPECT_EQ(a.samples, 999);
    EXPECT_EQ(a.ad_p, (1.0 + a.at_least) / 1000.0);
    EXPECT_EQ(a.at_least, b.at_least);
    EXPECT_EQ(a.lower, b.lower);
    EXPECT_EQ(a.upper, b.upper);
    EXPECT_NE(a.lower, c.lower);
    // The example fits every family (A2 of 0.3 to 0.44): p well above 0.05.
    EXPECT_GT(a.ad_p, 0.1) << row_of(f).name;
    EXPECT_EQ(a.unfittable + a.not_converged, 0);
    ASSERT_EQ(a.fitted.size(), 36u);
    for (std::size_t i = 0; i < 36; ++i) {
      EXPECT_EQ(a.positions[i], (i + 0.5) / 36.0);
      EXPECT_EQ(a.fitted[i], a.positions[i] < 0.5 ? quantile_of(fit, a.positions[i])
                                                  : isf_of(fit, 1.0 - a.positions[i]));
      EXPECT_LT(a.lower[i], a.fitted[i]) << row_of(f).name << " " << i;
      EXPECT_GT(a.upper[i], a.fitted[i]) << row_of(f).name << " " << i;
      if (i > 0) {
        EXPECT_GE(a.lower[i], a.lower[i - 1]);
      }
    }
  }
  // A sample of two clusters is no lognormal: p at the bottom of its range.
  std::vector<double> two;
  for (int i = 0; i < 18; ++i) two.push_back(20.0 + 0.1 * i);
  for (int i = 0; i < 18; ++i) two.push_back(90.0 + 0.1 * i);
  const dvec y = convert_dvector(two.data(), 1, 36);
  const family_fit fit = fit_family(family::lognormal, 36, y);
  EXPECT_LT(parametric_bootstrap(fit, 36, y, 11).ad_p, 0.01);
}

// The model's tail against its k largest peaks, to mpmath's values; its
// scale is the model's own, 24.75 for the example, not the mean excess 12.
TEST(FamilyTail, AgainstTheReferenceAndItsBootstrap) {
  int tails = 0;
  for (const auto& r : family_records("tail")) {
    std::vector<double> xs = family_sample(r.fields[0]);
    const std::int32_t n = static_cast<std::int32_t>(xs.size());
    const dvec x = convert_dvector(xs.data(), 1, n);
    sort(static_cast<std::uint32_t>(n), x);
    const std::int32_t k = static_cast<std::int32_t>(r.number(1));
    const tail_fit t = fit_tail(n, k, x);
    EXPECT_EQ(t.threshold, r.number(2));
    EXPECT_EQ(t.scale, tail_scale(n, k, x));
    EXPECT_NEAR(t.scale, r.number(3), 1e-14 * r.number(3));
    EXPECT_NEAR(t.mean_excess, r.number(4), 1e-14 * r.number(4));
    EXPECT_NEAR(t.log_likelihood, r.number(5), 1e-14 * std::fabs(r.number(5)));
    EXPECT_NEAR(t.statistics.ks, r.number(6), 1e-14);
    EXPECT_NEAR(t.statistics.cvm, r.number(7), 1e-14);
    EXPECT_NEAR(t.statistics.ad, r.number(8), 1e-13);
    EXPECT_FALSE(t.tie_at_threshold);
    const bootstrap_result b = tail_bootstrap(t, 5);
    EXPECT_EQ(b.samples, 999);
    EXPECT_GT(b.ad_p, 0.05);
    EXPECT_EQ(b.fitted.size(), static_cast<std::size_t>(k));
    ++tails;
  }
  EXPECT_EQ(tails, 3);
  // A tie at the threshold keeps A2 finite and says so.
  double tied[] = {10.0, 20.0, 30.0, 30.0, 45.0, 60.0};
  const tail_fit t = fit_tail(6, 3, convert_dvector(tied, 1, 6));
  EXPECT_TRUE(t.tie_at_threshold);
  EXPECT_TRUE(std::isfinite(t.statistics.ad));
}

}  // namespace
