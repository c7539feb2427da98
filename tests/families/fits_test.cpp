// The maximum-likelihood fits against R (fitdistrplus::fitdist, evd::fgev)
// and against the same fits polished in mpmath to 40 digits
// (tests/data/make_family_reference.py): the likelihood at least R's, the
// estimates, standard errors and goodness-of-fit statistics of the polished
// optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "families/reference.hpp"
#include "peakrisk/families/family.hpp"
#include "peakrisk/families/goodness.hpp"
#include "peakrisk/numeric/views.hpp"

namespace {

using namespace peakrisk;
using peakrisk_test::family_of;
using peakrisk_test::family_records;
using peakrisk_test::family_sample;

double relative(double got, double want) {
  return std::fabs(got - want) / std::max(std::fabs(want), 1e-300);
}

TEST(FamilyFits, AgainstRAndThePolishedOptimum) {
  int fits = 0;
  for (const auto& r : family_records("fit")) {
    const family f = family_of(r.fields[0]);
    const std::string what = r.fields[0] + " of " + r.fields[1];
    std::vector<double> xs = family_sample(r.fields[1]);
    const std::int32_t n = static_cast<std::int32_t>(xs.size());
    const dvec x = convert_dvector(xs.data(), 1, n);
    const family_fit fit = fit_family(f, n, x);
    ASSERT_TRUE(fitted(fit)) << what;
    EXPECT_EQ((fit.flags & fit_shape_at_bound) != 0, r.fields[2] == "1") << what;
    EXPECT_EQ(fit.flags & fit_not_converged, 0u) << what;
    const int p = row_of(f).n_parameters;
    // At least R's optimum (R's log-likelihood as R printed it, 17 digits).
    EXPECT_GE(fit.log_likelihood, r.number(13) - 1e-13 * std::fabs(r.number(13))) << what;
    // The polished optimum: estimates, log-likelihood, errors, statistics.
    const fit_errors e = standard_errors(fit, n, x);
    ASSERT_TRUE(e.ok) << what;
    for (int i = 0; i < p; ++i) {
      const double want = r.number(3 + i);
      // A shape near 0 is compared absolutely (relative to the scale 1).
      const double err = (f == family::gev && i == 2)
                             ? std::fabs(fit.parameters[i] - want)
                             : relative(fit.parameters[i], want);
      EXPECT_LE(err, 1e-13) << what << " parameter " << i;
      if (r.number(6 + i) != 0.0) {
        EXPECT_LE(relative(e.se[i], r.number(6 + i)), 1e-12) << what << " error " << i;
      }
    }
    EXPECT_LE(relative(fit.log_likelihood, r.number(9)), 1e-14) << what;
    const fit_statistics s = goodness_of_fit(fit, n, x);
    EXPECT_LE(relative(s.ks, r.number(10)), 1e-12) << what << " KS";
    EXPECT_LE(relative(s.cvm, r.number(11)), 1e-12) << what << " CvM";
    EXPECT_LE(relative(s.ad, r.number(12)), 1e-12) << what << " AD";
    EXPECT_DOUBLE_EQ(aic(fit), 2.0 * p - 2.0 * fit.log_likelihood);
    EXPECT_DOUBLE_EQ(bic(fit),
                     p * std::log(static_cast<double>(n)) - 2.0 * fit.log_likelihood);
    ++fits;
  }
  EXPECT_EQ(fits, 24);
}

// fitdistrplus::gofstat's statistics at R's own estimates, which lie within
// R's optimizer tolerance of the optimum: agreement to that tolerance.
TEST(FamilyFits, StatisticsAsFitdistrplusGivesThem) {
  int checked = 0;
  for (const auto& r : family_records("rgof")) {
    std::vector<double> xs = family_sample(r.fields[1]);
    const std::int32_t n = static_cast<std::int32_t>(xs.size());
    const dvec x = convert_dvector(xs.data(), 1, n);
    const family_fit fit = fit_family(family_of(r.fields[0]), n, x);
    const fit_statistics s = goodness_of_fit(fit, n, x);
    const std::string what = r.fields[0] + " of " + r.fields[1];
    EXPECT_LE(relative(s.ks, r.number(2)), 2e-3) << what;
    EXPECT_LE(relative(s.cvm, r.number(3)), 2e-3) << what;
    EXPECT_LE(relative(s.ad, r.number(4)), 2e-3) << what;
    ++checked;
  }
  EXPECT_EQ(checked, 12);
}

}  // namespace
