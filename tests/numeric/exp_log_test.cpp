#include "peakrisk/numeric/exp_log.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "peakrisk/numeric/internal/exp_log_lanes.hpp"
#include "peakrisk/numeric/views.hpp"

namespace {

using namespace peakrisk;

std::int64_t ordered_bits(double x) {
  std::int64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b < 0 ? std::numeric_limits<std::int64_t>::min() - b : b;
}

// Units in the last place between two finite doubles.
std::int64_t ulps_apart(double a, double b) {
  return std::llabs(ordered_bits(a) - ordered_bits(b));
}

struct reference_case {
  std::string name, line;
  double x = 0, y = 0, value = 0;
};

std::vector<reference_case> read_reference() {
  std::ifstream in(PEAKRISK_TEST_DATA "/exp_log_reference.txt");
  std::vector<reference_case> cases;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    reference_case c;
    std::string x, y, value;
    fields >> c.name >> x >> y;
    if (c.name == "pow") fields >> value;
    c.x = std::strtod(x.c_str(), nullptr);
    if (c.name == "pow") {
      c.y = std::strtod(y.c_str(), nullptr);
      c.value = std::strtod(value.c_str(), nullptr);
    } else {
      c.value = std::strtod(y.c_str(), nullptr);
    }
    c.line = line;
    cases.push_back(c);
  }
  return cases;
}

// Against values computed independently to 60 digits: exp, log and log10
// correctly rounded in every case of the table, the others within a few
// units in the last place.
TEST(PortableExpLog, AgreeWithTheIndependentTable) {
  const auto cases = read_reference();
  ASSERT_GT(cases.size(), 6000u);
  int counted = 0;
  for (const auto& c : cases) {
    double got = 0;
    std::int64_t allowed = 0;
    if (c.name == "exp") {
      got = portable_exp(c.x);
    } else if (c.name == "log") {
      got = portable_log(c.x);
    } else if (c.name == "log10") {
      got = portable_log10(c.x);
    } else if (c.name == "pow") {
      got = portable_pow(c.x, c.y);
      allowed = 1;
    } else if (c.name == "atanh") {
      got = portable_atanh(c.x);
      allowed = 2;
    } else if (c.name == "tanh") {
      got = portable_tanh(c.x);
      allowed = 3;
    } else {
      ADD_FAILURE() << "unknown function in " << c.line;
      continue;
    }
    ++counted;
    EXPECT_LE(ulps_apart(got, c.value), allowed) << c.line << ": got " << got;
  }
  EXPECT_EQ(counted, static_cast<int>(cases.size()));
}

// e^x - 1 against mpmath's, correctly rounded: near 0 on every scale (where
// the difference cancels), the whole range, the ends of the short series.
TEST(PortableExpLog, Expm1AgreesWithTheIndependentTable) {
  std::ifstream in(PEAKRISK_TEST_DATA "/expm1_reference.txt");
  int counted = 0, rounded = 0;
  for (std::string x, value; in >> x >> value; ++counted) {
    const double got = portable_expm1(std::strtod(x.c_str(), nullptr));
    const std::int64_t apart = ulps_apart(got, std::strtod(value.c_str(), nullptr));
    EXPECT_LE(apart, 1) << x << ": got " << std::hexfloat << got << " for " << value;
    rounded += apart == 0;
  }
  EXPECT_GT(counted, 3000);
  EXPECT_GE(rounded, counted - counted / 1000);
}

// The rounding errors of sums and products against exact rational
// arithmetic: sums exactly, products within their bound of 2^-103 |a b|
// (sums that nearly cancel, products over many scales, a quotient's
// remainder).
TEST(PortableExpLog, SumAndProductErrorsAgreeWithExactArithmetic) {
  std::ifstream in(PEAKRISK_TEST_DATA "/error_free_reference.txt");
  int sums = 0, products = 0;
  for (std::string name, a_text, b_text, e_text;
       in >> name >> a_text >> b_text >> e_text;) {
    const double a = std::strtod(a_text.c_str(), nullptr);
    const double b = std::strtod(b_text.c_str(), nullptr);
    const double want = std::strtod(e_text.c_str(), nullptr);
    if (name == "sum") {
      ++sums;
      EXPECT_EQ(sum_error(a, b), want) << a_text << " + " << b_text;
    } else {
      ++products;
      EXPECT_LE(std::fabs(product_error(a, b) - want), 0x1p-103 * std::fabs(a * b))
          << a_text << " * " << b_text;
    }
  }
  EXPECT_GE(sums, 600);
  EXPECT_GE(products, 900);
}

TEST(PortableExpLog, SpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct exact_case {
    const char* what;
    double got, want;
  };
  const exact_case cases[] = {
      {"exp(0)", portable_exp(0.0), 1.0},
      {"exp(-0)", portable_exp(-0.0), 1.0},
      {"exp(inf)", portable_exp(inf), inf},
      {"exp(-inf)", portable_exp(-inf), 0.0},
      {"exp above the largest double", portable_exp(709.79), inf},
      {"exp below the smallest", portable_exp(-745.2), 0.0},
      {"exp at the smallest subnormal", portable_exp(-745.13), tiny},
      {"log(1)", portable_log(1.0), 0.0},
      {"log(0)", portable_log(0.0), -inf},
      {"log(-0)", portable_log(-0.0), -inf},
      {"log(inf)", portable_log(inf), inf},
      {"log10(1)", portable_log10(1.0), 0.0},
      {"log10(1000)", portable_log10(1000.0), 3.0},
      {"log10(1e-300)", portable_log10(1e-300), -300.0},
      {"log10(0)", portable_log10(0.0), -inf},
      {"log1p(-1)", portable_log1p(-1.0), -inf},
      {"log1p(tiny)", portable_log1p(1e-300), 1e-300},
      {"expm1(tiny)", portable_expm1(-1e-300), -1e-300},
      {"expm1(-inf)", portable_expm1(-inf), -1.0},
      {"expm1(-40.5)", portable_expm1(-40.5), -1.0},
      {"expm1(inf)", portable_expm1(inf), inf},
      {"expm1 above the largest double", portable_expm1(709.79), inf},
      {"pow(x, 0)", portable_pow(7.0, 0.0), 1.0},
      {"pow(1, y)", portable_pow(1.0, 1e300), 1.0},
      {"pow(2, 10)", portable_pow(2.0, 10.0), 1024.0},
      {"pow(10, -3)", portable_pow(10.0, -3.0), 1e-3},
      {"pow overflowing", portable_pow(10.0, 400.0), inf},
      {"tanh(30)", portable_tanh(30.0), 1.0},
      {"tanh(-30)", portable_tanh(-30.0), -1.0},
      {"tanh(tiny)", portable_tanh(1e-20), 1e-20},
      {"atanh(1)", portable_atanh(1.0), inf},
      {"atanh(-1)", portable_atanh(-1.0), -inf},
      {"atanh(tiny)", portable_atanh(-1e-20), -1e-20},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_TRUE(std::signbit(portable_log1p(-0.0)));
  EXPECT_TRUE(std::signbit(portable_expm1(-0.0)));
  for (double v :
       {portable_exp(nan), portable_log(nan), portable_log(-1.0), portable_log10(-1e-300),
        portable_log1p(-2.0), portable_expm1(nan), portable_pow(-2.0, 2.0),
        portable_pow(nan, 1.0), portable_atanh(1.5), portable_tanh(nan)})
    EXPECT_TRUE(std::isnan(v));
}

// Monotone where the program relies on it: the quantile's tail takes the
// logarithm of neighbouring arguments, the normal curve the exponential.
TEST(PortableExpLog, MonotoneOverNeighbouringArguments) {
  const struct {
    const char* what;
    double (*f)(double);
    std::vector<double> starts;
  } cases[] = {
      {"log", portable_log, {1e-9, 0.01, 0.6875, 0.999, 1.0, 1.37, 3.0, 11.9}},
      {"exp", portable_exp, {-25.0, -12.5, -0.5, -1e-6}},
  };
  for (const auto& c : cases)
    for (double x : c.starts) {
      double last = c.f(x);
      for (int i = 0; i < 20000; ++i) {
        x = std::nextafter(x, 100.0);
        const double v = c.f(x);
        ASSERT_GE(v, last) << c.what << " at " << x;
        last = v;
      }
    }
}

// The array forms of one path: exps, logs and log10s of count values in
// place; false when the build has no such path.
using array_forms = std::function<bool(std::int32_t count, dvec e, dvec l, dvec t)>;

// The array forms at the given width (0: the public forms, at the widest) on
// ordinary and special arguments, against the one-value forms; false when the
// build has no such width.
bool array_forms_agree(const array_forms& forms) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Subnormals and the smallest normal among them: the two-lane logarithm
  // leaves subnormals to the one-value form.
  const double specials[] = {0.0,    -0.0,      inf,  -inf,  nan,   5e-324,
                             1e-310, 0x1p-1022, -1.0, 709.5, -744.0};
  for (int count : {1, 2, 3, 7, 15, 23, 1001}) {
    std::vector<double> exp_in(static_cast<std::size_t>(count) + 1),
        log_in(static_cast<std::size_t>(count) + 1);
    for (int i = 1; i <= count; ++i) {
      const bool special = unit(gen) < 0.05;
      const double s = specials[static_cast<std::size_t>(i) % std::size(specials)];
      exp_in[static_cast<std::size_t>(i)] = special ? s : -745.0 + 1455.0 * unit(gen);
      log_in[static_cast<std::size_t>(i)] =
          special ? s : std::exp(1400.0 * unit(gen) - 700.0);
    }
    std::vector<double> exp_out = exp_in, log_out = log_in, log10_out = log_in;
    const dvec e_v = convert_dvector(exp_out.data() + 1, 1, count);
    const dvec l_v = convert_dvector(log_out.data() + 1, 1, count);
    const dvec t_v = convert_dvector(log10_out.data() + 1, 1, count);
    if (!forms(count, e_v, l_v, t_v)) return false;
    for (int i = 1; i <= count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const double e = portable_exp(exp_in[k]), l = portable_log(log_in[k]),
                   t = portable_log10(log_in[k]);
      EXPECT_EQ(std::memcmp(&exp_out[k], &e, sizeof e), 0) << "exp " << exp_in[k];
      EXPECT_EQ(std::memcmp(&log_out[k], &l, sizeof l), 0) << "log " << log_in[k];
      EXPECT_EQ(std::memcmp(&log10_out[k], &t, sizeof t), 0) << "log10 " << log_in[k];
    }
  }
  return true;
}

// The array log10's short path against the accurate one-value form, bit for
// bit, on every path, where the short path is taken: concentrations over many decades,
// values beside 1 (where its test must fail), beside powers of 2 and of 10
// (exact results), and the ends of its range.
TEST(PortableExpLog, ArrayLog10GivesTheAccurateBitsOnManyValues) {
  std::mt19937_64 gen(17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> x = {1.0, 10.0, 100.0, 1e15, 0x1p-60, 0x1p60, 0.1, 1e-18};
  for (int i = 0; i < 2000000; ++i) x.push_back(std::pow(10.0, 8.0 * unit(gen) - 3.0));
  for (int i = 0; i < 200000; ++i) x.push_back(1.0 + (unit(gen) - 0.5) * 0x1p-6);
  for (int e = -60; e <= 60; ++e)
    for (int i = -50; i <= 50; ++i) x.push_back(std::ldexp(1.0 + i * 0x1p-52, e));
  for (int e = -18; e <= 18; ++e)
    for (int i = -20; i <= 20; ++i) x.push_back(std::pow(10.0, e) * (1.0 + i * 0x1p-52));
  std::vector<double> want = x;
  for (double& w : want) w = portable_log10(w);
  for (const lane_path path : every_lane_path) {
    if (!has_lane_path(path)) continue;  // reported by the test of every path
    SCOPED_TRACE(std::string(lane_path_name(path)));
    std::vector<double> y = x;
    const auto count = static_cast<std::int32_t>(y.size());
    const dvec v = convert_dvector(y.data(), 1, count);
    portable_log10s(path, count, v, v);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (std::memcmp(&y[i], &want[i], sizeof want[i]) != 0 && ++differ <= 5)
        ADD_FAILURE() << std::hexfloat << "log10 " << x[i] << ": " << y[i] << " for "
                      << want[i];
    EXPECT_EQ(differ, 0u);
  }
}

// The array forms on every path this build and this processor have (one
// lane; one pair of SSE2's; the paths of lanes.hpp: two pairs, AVX2,
// AVX-512), and the public ones, against the one-value forms, bit for bit:
// ordinary arguments over the whole range with special ones mixed in (so
// that blocks fall back), counts that leave a remainder for every narrower
// path, in place. A path the processor lacks is reported as skipped.
TEST(PortableExpLog, ArrayFormsGiveTheBitsOfTheOneValueFormsOnEveryPath) {
  int paths = 0;
  for (int lanes : {1, 2}) {
    SCOPED_TRACE(std::to_string(lanes) + " lanes");
    if (array_forms_agree([&](std::int32_t count, dvec e, dvec l, dvec t) {
          return portable_exps_lanes(lanes, count, e, e) &&
                 portable_logs_lanes(lanes, count, l, l) &&
                 portable_log10s_lanes(lanes, count, t, t);
        }))
      ++paths;
    else
      std::printf("no %d-lane path in this build\n", lanes);
  }
  for (const lane_path path : every_lane_path) {
    SCOPED_TRACE(std::string(lane_path_name(path)));
    if (!has_lane_path(path)) {
      std::printf("skipped the %s path: this processor or build lacks it\n",
                  std::string(lane_path_name(path)).c_str());
      continue;
    }
    EXPECT_TRUE(array_forms_agree([&](std::int32_t count, dvec e, dvec l, dvec t) {
      portable_exps(path, count, e, e);
      portable_logs(path, count, l, l);
      portable_log10s(path, count, t, t);
      return true;
    }));
    ++paths;
  }
  EXPECT_TRUE(array_forms_agree([](std::int32_t count, dvec e, dvec l, dvec t) {
    portable_exps(count, e, e);
    portable_logs(count, l, l);
    portable_log10s(count, t, t);
    return true;
  }));
  EXPECT_GE(paths, 3);
  double x = 2.0;
  EXPECT_FALSE(
      portable_exps_lanes(3, 1, convert_dvector(&x, 1, 1), convert_dvector(&x, 1, 1)));
  EXPECT_EQ(x, 2.0);
}

}  // namespace
