/*
 * Builds a table of named cases, each running one distribution function or variate many times, and
 * hashes a list of results to one 64-bit number. A case's seed starts a generator of arguments,
 * over_calls or over_draws repeats the case's lambda on it, and the lambda supplies the results.
 * The generator is sequential, so the order and number of draws in a lambda decide the later
 * arguments: changing either, or a seed or a range, changes the results that the recorded digests
 * stand for.
 */
#include "distributions/bit_cases.hpp"

#include <cmath>
#include <cstring>
#include <random>

#include "peakrisk/distributions/conversions.hpp"
#include "peakrisk/distributions/elementary.hpp"
#include "peakrisk/distributions/gamma_family.hpp"
#include "peakrisk/distributions/inverse_normal.hpp"
#include "peakrisk/distributions/special.hpp"
#include "peakrisk/distributions/trunc_exp.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/random/internal/testing.hpp"

namespace peakrisk_test {

namespace {

using namespace peakrisk;

// Arguments from a fixed 64-bit generator by integer operations and the
// program's own exponential only, so that they are the same bits wherever
// the test runs.
struct arguments {
  // The standard fixes this engine's output for a given seed but not the algorithms of the std
  // distributions, so the methods below turn its raw bits into doubles themselves.
  std::mt19937_64 bits;
  explicit arguments(std::uint64_t seed) : bits(seed) {}
  // The top 53 bits fit a double's significand, so the conversion and the scaling by a power of
  // two are both exact. The result lies in [0, 1): 0 can occur, and the largest value is 1 -
  // 2^-53.
  double unit() { return static_cast<double>(bits() >> 11) * 0x1p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // Uniform in the logarithm between e^lo and e^hi.
  double log_uniform(double lo, double hi) { return portable_exp(uniform(lo, hi)); }
  double sign() { return bits() >> 63 ? -1.0 : 1.0; }
};

template <class F>
std::vector<double> over_calls(std::uint64_t seed, F call) {
  arguments a(seed);
  std::vector<double> out;
  out.reserve(bit_case_calls);
  for (int i = 0; i < bit_case_calls; ++i) call(a, out);
  return out;
}

// A variate: draws from a fresh model state and the seed, its parameters
// drawn beside it.
template <class F>
std::vector<double> over_draws(std::uint64_t seed, F draw) {
  // The reset comes before the draws, so that a variate's results do not depend on which cases ran
  // earlier in the process. The negated seed, -13 for lognormal_rv, starts the variate's own
  // state, separate from the generator of its parameters.
  peakrisk::testing::reset_model_state();
  std::int32_t state = -static_cast<std::int32_t>(seed);
  return over_calls(seed, [&](arguments& a, std::vector<double>& out) {
    out.push_back(draw(a, &state));
  });
}

// A trunc_exp problem: an interval of width 1e-3 to 1e3 and a scale of
// either sign from 1e-3 to 1e4 widths.
struct trunc_exp_args {
  double theta, lower, upper;
};
trunc_exp_args trunc_exp_problem_of(arguments& a) {
  const double lower = a.uniform(-100.0, 100.0);
  const double width = a.log_uniform(-6.9, 6.9);
  return {a.sign() * width * a.log_uniform(-6.9, 9.2), lower, lower + width};
}

// The lambdas capture nothing, so they convert to the plain function pointer in bit_case and run
// only when results is called. A name must match its key in the recorded digests.
std::vector<bit_case> make_cases() {
  return {
      {"log_gamma",
       [] {
         return over_calls(1, [](arguments& a, std::vector<double>& out) {
           out.push_back(log_gamma(a.log_uniform(-20.0, 30.0)));
         });
       }},
      {"log_beta",
       [] {
         return over_calls(2, [](arguments& a, std::vector<double>& out) {
           // p gets a statement of its own because C++ leaves the order of evaluating a call's
           // arguments open: two draws in one argument list could swap between compilers.
           const double p = a.log_uniform(-5.0, 10.0);
           out.push_back(log_beta(p, a.log_uniform(-5.0, 10.0)));
         });
       }},
      {"incomplete_beta",
       [] {
         return over_calls(3, [](arguments& a, std::vector<double>& out) {
           const double x = a.unit(), p = a.log_uniform(-2.3, 6.9);
           out.push_back(incomplete_beta(x, p, a.log_uniform(-2.3, 6.9)));
         });
       }},
      {"qbeta",
       [] {
         return over_calls(4, [](arguments& a, std::vector<double>& out) {
           const double alpha = a.unit() < 0.2 ? a.log_uniform(-40.0, -2.3) : a.unit();
           const double p = a.log_uniform(-1.6, 5.3);
           out.push_back(qbeta(alpha, p, a.log_uniform(-1.6, 5.3)));
         });
       }},
      {"qnormal",
       [] {
         return over_calls(5, [](arguments& a, std::vector<double>& out) {
           // About half the calls take this tail value, at most e^-2.6 = 0.074, just outside the
           // central region |p - 0.5| <= 0.425 of qnormal; the others draw p over the whole unit
           // interval.
           const double tail = a.log_uniform(-700.0, -2.6);
           out.push_back(qnormal(a.unit() < 0.5 ? tail : a.unit()));
         });
       }},
      {"qlognormal",
       [] {
         return over_calls(6, [](arguments& a, std::vector<double>& out) {
           const double p = a.unit(), mu = a.uniform(-10.0, 10.0);
           out.push_back(qlognormal(p, mu, a.log_uniform(-4.6, 1.6)));
         });
       }},
      {"lognormal_params",
       [] {
         return over_calls(7, [](arguments& a, std::vector<double>& out) {
           const double mean = a.log_uniform(-10.0, 10.0);
           double mu, sigma;
           lognormal_params(mean, mean * a.log_uniform(-7.0, 3.0), &mu, &sigma);
           out.push_back(mu);
           out.push_back(sigma);
         });
       }},
      {"trunc_exp_pdf",
       [] {
         return over_calls(8, [](arguments& a, std::vector<double>& out) {
           const trunc_exp_args t = trunc_exp_problem_of(a);
           const double x = a.uniform(t.lower, t.upper);
           out.push_back(trunc_exp_pdf(x, t.theta, t.lower, t.upper));
         });
       }},
      {"trunc_exp_cdf",
       [] {
         return over_calls(9, [](arguments& a, std::vector<double>& out) {
           const trunc_exp_args t = trunc_exp_problem_of(a);
           const double x = a.uniform(t.lower, t.upper);
           out.push_back(trunc_exp_cdf(x, t.theta, t.lower, t.upper));
         });
       }},
      {"trunc_exp_quantile",
       [] {
         return over_calls(10, [](arguments& a, std::vector<double>& out) {
           const trunc_exp_args t = trunc_exp_problem_of(a);
           const double p = a.unit() < 0.2 ? a.log_uniform(-700.0, 0.0) : a.unit();
           out.push_back(trunc_exp_quantile(p, t.theta, t.lower, t.upper));
         });
       }},
      {"trunc_exp_mean_gap",
       [] {
         return over_calls(11, [](arguments& a, std::vector<double>& out) {
           const trunc_exp_args t = trunc_exp_problem_of(a);
           out.push_back(trunc_exp_mean_gap(t.theta, t.lower, t.lower, t.upper));
         });
       }},
      {"trunc_exp_scale_for_mean",
       [] {
         return over_calls(12, [](arguments& a, std::vector<double>& out) {
           // Targets away from the midpoint, where the scale is moderate.
           const double lower = a.uniform(0.0, 100.0), width = a.log_uniform(-2.3, 4.6);
           // With lower = 10, width = 20 and f = 0.25 the target is 15 or 25. The middle tenth of
           // the interval, from 0.45 to 0.55 of the width, is left out.
           const double f = a.uniform(0.05, 0.45);
           const double target = lower + width * (a.sign() > 0 ? f : 1.0 - f);
           double step;
           out.push_back(trunc_exp_scale_for_mean(target, lower, lower + width, &step));
           out.push_back(step);
         });
       }},
      {"lognormal_rv",
       [] {
         return over_draws(13, [](arguments& a, std::int32_t* s) {
           const double mu = a.uniform(-5.0, 5.0);
           return lognormal_rv(mu, a.log_uniform(-4.6, 1.0), s);
         });
       }},
      {"trunc_lognormal_rv",
       [] {
         return over_draws(14, [](arguments& a, std::int32_t* s) {
           const double mu = a.uniform(-2.0, 2.0), sigma = a.log_uniform(-2.3, 0.7);
           // In the logarithm the window starts 0 to 2 sigma below mu and is one sigma wide, so it
           // holds at least the mass between -2 and -1 sigma, about 0.136 of the distribution.
           const double lo = portable_exp(mu - sigma * a.uniform(0.0, 2.0));
           return trunc_lognormal_rv(mu, sigma, lo, lo * portable_exp(sigma), s);
         });
       }},
      {"gamma_rv",
       [] {
         return over_draws(15, [](arguments& a, std::int32_t* s) {
           const double shape = a.log_uniform(-4.6, 4.6);
           return gamma_rv(shape, a.log_uniform(-5.0, 5.0), s);
         });
       }},
      {"beta_rv",
       [] {
         return over_draws(16, [](arguments& a, std::int32_t* s) {
           const double p = a.log_uniform(-2.3, 4.6), q = a.log_uniform(-2.3, 4.6);
           return beta_rv(p, q, 0.0, 1.0, s);
         });
       }},
      {"chisq_rv",
       [] {
         return over_draws(17, [](arguments& a, std::int32_t* s) {
           // The top six bits give 0 to 63, hence 1 to 64 degrees of freedom.
           return chisq_rv(static_cast<std::int32_t>(1 + (a.bits() >> 58)), s);
         });
       }},
      {"student_t_rv",
       [] {
         return over_draws(18, [](arguments& a, std::int32_t* s) {
           return student_t_rv(static_cast<std::int32_t>(1 + (a.bits() >> 58)), s);
         });
       }},
  };
}

}  // namespace

// The table is built once, on the first call, and keeps no results: each call through results
// computes them afresh.
const std::vector<bit_case>& bit_cases() {
  static const std::vector<bit_case> cases = make_cases();
  return cases;
}

std::vector<double> c_library_exps() {
  return over_calls(19, [](arguments& a, std::vector<double>& out) {
    out.push_back(std::exp(a.uniform(-700.0, 700.0)));
  });
}

std::uint64_t bit_digest(const std::vector<double>& results) {
  std::uint64_t h = 0xcbf29ce484222325;
  for (double x : results) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    for (int k = 0; k < 8; ++k) {
      // Shifting takes the lowest byte first whatever the machine's byte order. The hash sees bit
      // patterns, so 0.0 and -0.0 count as different, and the order of the results matters too.
      h ^= (b >> (8 * k)) & 0xff;
      h *= 0x100000001b3;
    }
  }
  return h;
}

}  // namespace peakrisk_test
