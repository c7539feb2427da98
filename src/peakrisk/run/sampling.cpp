/*
 * Works out, before anything is drawn, which generator table values give a concentration inside
 * the allowed interval, or a failure whose message says why none does. record_values hands the
 * set-up's own record to reachable_values, and long_run_note turns an accepted range into an
 * estimate of the run's length. No state is kept between calls.
 */
#include "peakrisk/run/sampling.hpp"

#include <cstdio>
#include <string>

#include "peakrisk/model/peaks.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/nominal.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

std::string source_text(std::int32_t realization) {
  return realization == 0 ? std::string("the peak record")
                          : "the resample of realization " + std::to_string(realization);
}

std::string interval_text(double lo, double hi) {
  return "the allowed concentrations " + shortest_text(lo) + " to " + shortest_text(hi) +
         " cannot be reached: ";
}

}  // namespace

outcome<value_range> reachable_values(std::int32_t n, std::int32_t k, dvec x,
                                      double scale, double lo, double hi,
                                      std::int32_t realization) {
  const value_range r = accepted_values(n, k, x, scale, lo, hi);
  // A range that holds a value is the answer as it stands; everything below only words the
  // failure.
  if (!holds_no_value(r)) return r;
  auto q = [&](std::int32_t v) { return peak_quantile(n, k, x, scale, uniform01_of(v)); };
  // The concentration never decreases with the table value, so the first and last table values
  // give the ends of what the generator can reach.
  const double low = q(1), high = q(largest_table_value);
  const std::string range = source_text(realization) + " gives concentrations from " +
                            shortest_text(low) + " to " + shortest_text(high);
  // Inside the range, an empty interval lies between the concentrations of
  // two neighbouring table values: r.first is the upper one of them.
  if (hi >= low && lo <= high && r.first >= 2)
    return failure{interval_text(lo, hi) + "no draw of the generator maps into them: " +
                   range + ", but the neighbouring table values " +
                   std::to_string(r.first - 1) + " and " + std::to_string(r.first) +
                   ", whose deviates lie 1/(2^31 - 1) = 4.7e-10 apart (the generator's "
                   "resolution), give " +
                   shortest_text(q(r.first - 1)) + " and " + shortest_text(q(r.first)) +
                   ", on either side of the interval"};
  // Left for an interval wholly below or above the reachable range, for bounds that do not
  // compare, and for r.first below 2, where no lower neighbour could be shown.
  return failure{interval_text(lo, hi) + range};
}

outcome<value_range> record_values(const run_setup& s) {
  const peak_record& r = s.record;
  return reachable_values(r.n, r.tail, r.x(), r.scale, s.min_conc, s.max_conc, 0);
}

std::string long_run_note(const run_setup& s, value_range accepted) {
  const double fraction = accepted_fraction(accepted);
  if (!(fraction > 0.0)) return {};  // unreachable: the run fails on it next
  // Each accepted value costs 1/fraction draws on average: 1000 realizations of 10000 values at a
  // fraction of 1e-4 take about 1e11 draws, enough for the note. The cast comes before the product
  // so that it cannot overflow 32 bits.
  const double draws =
      (n_nominal + static_cast<double>(s.n_outer) * s.n_inner) / fraction;
  if (!(draws > long_run_draws)) return {};
  // snprintf cuts the text at this size, so a longer wording needs a larger buffer to keep its
  // end.
  char text[320];
  std::snprintf(
      text, sizeof text,
      "the allowed concentrations %s to %s accept a fraction %.3g of the draws "
      "from the peak record: the run will take about %.3g draws and may run "
      "long (it can be stopped at any time; no output file changes until it ends)",
      shortest_text(s.min_conc).c_str(), shortest_text(s.max_conc).c_str(), fraction,
      draws);
  return text;
}

}  // namespace peakrisk
