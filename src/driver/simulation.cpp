/*
 * Runs the outer realizations one after another on a single generator, reducing each one's risks
 * to a column of pct, then sorts the rows and writes the percentile file from them. The arrays
 * behind setup.resample and risks are overwritten by each realization, so only pct carries results
 * forward. The order of the draws (bootstrap, slope and intercept, concentrations) fixes which
 * random numbers each step gets; changing it changes the results for a given seed.
 */
#include "driver/simulation.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "driver/format.hpp"
#include "driver/output.hpp"
#include "driver/sampling.hpp"
#include "model/normal.hpp"
#include "model/normal_cdf.hpp"
#include "model/peaks.hpp"
#include "numeric/moment.hpp"
#include "numeric/rounding.hpp"
#include "numeric/sort.hpp"

namespace peakrisk {

void realization_statistics(dvec risks, std::int32_t n, double column[7]) {
  double mean = 0.0, variance = 0.0;
  moment(risks, n, &mean, &variance);
  sort(static_cast<std::uint32_t>(n), risks);
  // For n = 10000 the ranks are 500, 2500, 5000, 7500 and 9500. n * 0.05 must round to at least 1,
  // since risks starts there.
  for (int k = 1; k <= 5; ++k)
    column[k] = risks[peakrisk::lround(n * percentile_levels[k])];
  column[6] = mean;
}

void write_percentile_file(std::FILE* out, dmat pct, std::int32_t n_outer) {
  for (std::int32_t g = 1; g <= n_percentile_lines; ++g) {
    const double q = g / 1000.0;
    const std::int32_t index = peakrisk::lround(n_outer * q);
    std::fprintf(out, "%10.5lf %10.5lf", q, 1.0 - q);
    for (std::int32_t k = 1; k <= n_statistics; ++k) {
      std::fputs("  ", out);
      write_exponent(out, pct[k][index], 10, 4);
    }
    std::fputc('\n', out);
  }
}

void run_nested_loop(const run_setup& setup, run_state_t* state, dmat pct, dvec risks,
                     std::int32_t* generator) {
  const std::int32_t n_outer = state->n_outer;
  const std::int32_t n_inner = state->n_inner;
  state->start_time = std::time(nullptr);
  // Taken before the first draw, so it is the state the whole run starts from.
  state->recorded_seed = *generator;

  for (std::int32_t j = 1; j <= n_outer; ++j) {
    // The flag 1 asks for a sorted resample, which tail_scale needs to find the largest peaks at
    // the end.
    resample_peaks(n_peaks, setup.peaks, setup.resample, 1, generator);
    const double scale = tail_scale(n_peaks, n_tail, setup.resample);
    double slope = 0.0, intercept = 0.0;
    draw_dose_response(setup.slope, setup.slope_se, setup.intercept, setup.intercept_se,
                       setup.rho, &slope, &intercept, generator);
    if (j % progress_every == 0)
      std::printf("%5ld %9.4lf\n", static_cast<long>(j),
                  static_cast<double>(j) / n_outer);
    check_reachable(n_peaks, n_tail, setup.resample, scale, setup.min_conc,
                    setup.max_conc, j);

    for (std::int32_t i = 1; i <= n_inner; ++i) {
      const double c = draw_accepted(n_peaks, n_tail, setup.resample, scale,
                                     setup.min_conc, setup.max_conc, j, generator);
      risks[i] = normal_cdf(std::log10(c) * slope + intercept);
    }
    double column[7];
    realization_statistics(risks, n_inner, column);
    for (std::int32_t k = 1; k <= n_statistics; ++k) pct[k][j] = column[k];
  }

  std::printf("\n Sorting ...");
  // After this a column no longer belongs to one realization.
  sort_rows(pct, n_statistics, n_outer);
  write_percentile_file(state->percentile, pct, n_outer);
  check_written(state->percentile, "percentile file", setup.percentile_name);
}

}  // namespace peakrisk
