// The families' distribution functions, quantiles and truncated draws
// against mpmath (tests/data/make_family_reference.py), both tails included.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "families/reference.hpp"
#include "peakrisk/families/family.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/views.hpp"

namespace {

using namespace peakrisk;
using peakrisk_test::family_of;
using peakrisk_test::family_records;

family_fit fit_with(const peakrisk_test::family_record& r) {
  family_fit f;
  f.id = family_of(r.fields[0]);
  for (int i = 0; i < 3; ++i) f.parameters[i] = r.number(1 + i);
  f.n = 1;
  return f;
}

double relative(double got, double want) {
  return std::fabs(got - want) / std::max(std::fabs(want), 1e-300);
}

// The largest relative error of each family and function, against the
// bound it must stay within (the headers state the measured values).
struct worst {
  std::map<std::string, double> by;
  void note(const std::string& what, double e) {
    double& w = by[what];
    w = std::max(w, e);
  }
};

TEST(FamilyFunctions, AgainstTheReferenceTable) {
  // Bounds: the lognormal's F and S are the normal cdf's (8.9e-9 relative
  // in its worst tail), everything else within a few ulp of its rounded
  // argument, whose rounding the far tails magnify (x^shape, exp(-z)).
  const std::map<std::string, double> bound = {
      {"lognormal cdf", 1e-13},      {"lognormal logcdf", 1e-13},
      {"lognormal logpdf", 1e-14},   {"weibull cdf", 1e-13},
      {"weibull logcdf", 1e-13},     {"weibull logpdf", 1e-14},
      {"gumbel cdf", 1e-13},         {"gumbel logcdf", 1e-13},
      {"gumbel logpdf", 1e-14},      {"gev cdf", 1e-13},
      {"gev logcdf", 1e-13},         {"gev logpdf", 1e-14},
      {"lognormal quantile", 2e-14}, {"weibull quantile", 2e-14},
      {"gumbel quantile", 1e-14},    {"gev quantile", 1e-14},
  };
  worst w;
  int values = 0, quantiles = 0;
  for (const auto& r : family_records("func")) {
    const family_fit f = fit_with(r);
    const double x = r.number(4);
    const std::string fam = r.fields[0];
    w.note(fam + " logpdf", relative(log_pdf_of(f, x), r.number(5)));
    w.note(fam + " cdf", relative(cdf_of(f, x), r.number(6)));
    w.note(fam + " cdf", relative(sf_of(f, x), r.number(7)));
    w.note(fam + " logcdf", relative(log_cdf_of(f, x), r.number(8)));
    w.note(fam + " logcdf", relative(log_sf_of(f, x), r.number(9)));
    ++values;
  }
  for (const auto& r : family_records("quant")) {
    const family_fit f = fit_with(r);
    const double p = r.number(4);
    const std::string fam = r.fields[0];
    w.note(fam + " quantile", relative(quantile_of(f, p), r.number(5)));
    w.note(fam + " quantile", relative(isf_of(f, p), r.number(6)));
    ++quantiles;
  }
  for (const auto& [what, e] : w.by) {
    ASSERT_TRUE(bound.count(what)) << what;
    EXPECT_LE(e, bound.at(what)) << what;
    std::printf("  %-20s worst relative error %.2e\n", what.c_str(), e);
  }
  EXPECT_GE(values, 80);
  EXPECT_GE(quantiles, 80);
}

// The year's draw from an interval in the body, one far in the upper tail
// and one in the lower tail: the exact x = F^-1(F(lo) + u (F(hi) - F(lo))),
// the decimal logarithm to match, and the array forms giving the same bits.
TEST(FamilyDraws, TruncatedInversionInBothTails) {
  const std::map<std::string, double> bound = {
      {"lognormal", 1e-13}, {"weibull", 1e-13}, {"gumbel", 1e-13}, {"gev", 1e-13}};
  int draws_checked = 0;
  worst w;
  for (const auto& r : family_records("draw")) {
    const family_fit f = fit_with(r);
    const double lo = r.number(4), hi = r.number(5), u = r.number(6), want = r.number(7);
    const family_interval t = truncate(f, lo, hi);
    ASSERT_FALSE(t.empty) << r.fields[0] << " " << lo << " " << hi;
    const double x = draw(t, u);
    w.note(r.fields[0], relative(x, want));
    w.note(r.fields[0] + " log10", std::fabs(draw_log10(t, u) - std::log10(want)));
    EXPECT_LE(relative(x, want), bound.at(r.fields[0]))
        << r.fields[0] << " [" << lo << ", " << hi << "] u = " << u << ": " << x << " vs "
        << want;
    EXPECT_LE(std::fabs(draw_log10(t, u) - std::log10(want)), 1e-14)
        << r.fields[0] << " log10 at u = " << u;
    double in[3] = {u, 0.5, 1.0 - u}, out[3], out10[3];
    draws(t, 3, convert_dvector(in, 1, 3), convert_dvector(out, 1, 3));
    draws_log10(t, 3, convert_dvector(in, 1, 3), convert_dvector(out10, 1, 3));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(out[i], draw(t, in[i])) << r.fields[0] << " array at " << in[i];
      EXPECT_EQ(out10[i], draw_log10(t, in[i]))
          << r.fields[0] << " array log10 at " << in[i];
    }
    ++draws_checked;
  }
  for (const auto& [what, e] : w.by)
    std::printf("  draw %-16s worst error %.2e\n", what.c_str(), e);
  EXPECT_GE(draws_checked, 80);
}

// An interval with no probability in doubles is empty; a draw stays inside
// any interval; and a long array (several blocks) matches the scalar draw.
TEST(FamilyDraws, EdgesOfTheInterval) {
  family_fit f;
  f.id = family::weibull;
  f.parameters[0] = 3.0;
  f.parameters[1] = 50.0;
  EXPECT_TRUE(truncate(f, 1e4, 2e4).empty);  // S(1e4) = exp(-8e6)
  EXPECT_TRUE(truncate(f, 60.0, 60.0).empty);
  // A Gumbel family reaches below 0; its draws from an interval that does
  // too stay at 0 or above, and so their log10 is a number.
  f.id = family::gumbel;
  f.parameters[0] = 5.0;
  f.parameters[1] = 4.0;
  const family_interval below = truncate(f, -100.0, 10.0);
  for (double u : {4.656612875245797e-10, 1e-3, 0.5}) {
    EXPECT_GE(draw(below, u), 0.0) << u;
    EXPECT_FALSE(std::isnan(draw_log10(below, u))) << u;
  }
  for (family id : {family::lognormal, family::weibull, family::gumbel, family::gev}) {
    f.id = id;
    f.parameters[0] =
        id == family::lognormal ? 3.8 : (id == family::weibull ? 3.0 : 40.0);
    f.parameters[1] =
        id == family::lognormal ? 0.4 : (id == family::weibull ? 50.0 : 12.0);
    f.parameters[2] = id == family::gev ? 0.2 : 0.0;
    const family_interval t = truncate(f, 5.0, 400.0);
    std::vector<double> u(1000), x(1000), y(1000);
    for (int i = 0; i < 1000; ++i) u[i] = (i + 0.5) / 1000.0;
    draws(t, 1000, convert_dvector(u.data(), 1, 1000),
          convert_dvector(x.data(), 1, 1000));
    draws_log10(t, 1000, convert_dvector(u.data(), 1, 1000),
                convert_dvector(y.data(), 1, 1000));
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(x[i], draw(t, u[i])) << row_of(id).name << " " << u[i];
      ASSERT_EQ(y[i], draw_log10(t, u[i])) << row_of(id).name << " " << u[i];
      ASSERT_GE(x[i], 5.0);
      ASSERT_LE(x[i], 400.0);
      if (i > 0) {
        ASSERT_GE(x[i], x[i - 1]) << row_of(id).name << " monotone at " << u[i];
      }
    }
  }
}

}  // namespace
