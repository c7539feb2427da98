/*
 * Judges, before drawing, whether the allowed interval can be met and how many draws that will
 * cost. Both questions go through accepted_values, which gives the range of values that land in
 * the interval for a set of peaks and a tail scale. An empty range ends the run with the
 * concentrations that were possible; a very small one only yields a warning text.
 */
#include "peakrisk/driver/sampling.hpp"

#include <cstdio>
#include <string>

#include "peakrisk/driver/nominal.hpp"
#include "peakrisk/model/acceptance.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

namespace {

std::string source_text(std::int32_t realization) {
  return realization == 0 ? std::string("the peak record")
                          : "the resample of realization " + std::to_string(realization);
}

std::string number_text(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", x);
  return buf;
}

}  // namespace

value_range reachable_values(std::int32_t n, std::int32_t k, dvec x, double scale,
                             double lo, double hi, std::int32_t realization) {
  const value_range r = accepted_values(n, k, x, scale, lo, hi);
  if (holds_no_value(r)) {
    // The smallest and largest deviates give the two ends of what the peaks can produce, for the
    // message only.
    const double low = peak_quantile(n, k, x, scale, uniform01_smallest);
    const double high = peak_quantile(n, k, x, scale, uniform01_largest);
    fatal_error("the allowed concentrations " + number_text(lo) + " to " +
                number_text(hi) + " cannot be reached: " + source_text(realization) +
                " gives concentrations from " + number_text(low) + " to " +
                number_text(high));
  }
  return r;
}

std::string long_run_note(const run_setup& setup) {
  const dvec peaks = setup.peaks.get();
  const double scale = tail_scale(n_peaks, n_tail, peaks);
  const double fraction = accepted_fraction(
      accepted_values(n_peaks, n_tail, peaks, scale, setup.min_conc, setup.max_conc));
  // Written as a negation so that a NaN fraction also returns here, before the division.
  if (!(fraction > 0.0)) return {};  // unreachable: the nominal pass says so
  // One accepted value takes 1 / fraction draws on average. With 1000 realizations of 10000
  // simulations and a fraction of 0.0001, the nested part alone needs 1e7 / 1e-4 = 1e11 draws,
  // above the 1e10 limit. The cast keeps the product out of 32-bit arithmetic.
  const double draws =
      (n_nominal + static_cast<double>(setup.n_outer) * setup.n_inner) / fraction;
  if (!(draws > long_run_draws)) return {};
  char text[320];
  std::snprintf(
      text, sizeof text,
      "the allowed concentrations %s to %s accept a fraction %.3g of the draws "
      "from the peak record: the run will take about %.3g draws and may run "
      "long (it can be stopped at any time; no output file changes until it ends)",
      number_text(setup.min_conc).c_str(), number_text(setup.max_conc).c_str(), fraction,
      draws);
  return text;
}

}  // namespace peakrisk
