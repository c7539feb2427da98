#include "peakrisk/run/sampling.hpp"

#include <cstdio>
#include <string>

#include "peakrisk/model/peaks.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/nominal.hpp"

namespace peakrisk {

namespace {

std::string source_text(std::int32_t realization) {
  return realization == 0 ? std::string("the peak record")
                          : "the resample of realization " + std::to_string(realization);
}

}  // namespace

outcome<value_range> reachable_values(std::int32_t n, std::int32_t k, dvec x,
                                      double scale, double lo, double hi,
                                      std::int32_t realization) {
  const value_range r = accepted_values(n, k, x, scale, lo, hi);
  if (!holds_no_value(r)) return r;
  const double low = peak_quantile(n, k, x, scale, uniform01_smallest);
  const double high = peak_quantile(n, k, x, scale, uniform01_largest);
  return failure{"the allowed concentrations " + message_number(lo) + " to " +
                 message_number(hi) + " cannot be reached: " + source_text(realization) +
                 " gives concentrations from " + message_number(low) + " to " +
                 message_number(high)};
}

outcome<value_range> record_values(const run_setup& s) {
  const peak_record& r = s.record;
  return reachable_values(r.n, r.tail, r.x(), r.scale, s.min_conc, s.max_conc, 0);
}

std::string long_run_note(const run_setup& s, value_range accepted) {
  const double fraction = accepted_fraction(accepted);
  if (!(fraction > 0.0)) return {};  // unreachable: the run fails on it next
  const double draws =
      (n_nominal + static_cast<double>(s.n_outer) * s.n_inner) / fraction;
  if (!(draws > long_run_draws)) return {};
  char text[320];
  std::snprintf(
      text, sizeof text,
      "the allowed concentrations %s to %s accept a fraction %.3g of the draws "
      "from the peak record: the run will take about %.3g draws and may run "
      "long (it can be stopped at any time; no output file changes until it ends)",
      message_number(s.min_conc).c_str(), message_number(s.max_conc).c_str(), fraction,
      draws);
  return text;
}

}  // namespace peakrisk
