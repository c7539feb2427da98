/*
 * Turns one realization's risks into five percentiles and a mean, and turns probability levels
 * into one-based ranks. Both ways through realization_statistics take the mean before the risks
 * are rearranged, because a floating-point sum depends on its order.
 */
#include "peakrisk/run/statistics.hpp"

#include <algorithm>

#include "peakrisk/numeric/moment.hpp"
#include "peakrisk/numeric/rounding.hpp"
#include "peakrisk/numeric/select.hpp"
#include "peakrisk/numeric/sort.hpp"

namespace peakrisk {

std::optional<statistic> statistic_of_key(std::string_view key) {
  for (const statistic k : every_statistic)
    if (key == statistic_keys[k]) return k;
  return std::nullopt;
}

std::int32_t grid_rank(std::int32_t n, double q) {
  // A low level can round to rank 0, which the clamp raises to 1: n = 10 and q = 0.01 give 0.1. It
  // needs n >= 1.
  return std::clamp(peakrisk::lround(n * q), std::int32_t{1}, n);
}

std::int32_t percentile_line_column(std::int32_t n_outer, std::int32_t g) {
  return peakrisk::lround(n_outer * (g / 1000.0));
}

// Nothing is clamped here, so n must be large enough for the lowest level: 11 * 0.05 = 0.55 rounds
// to rank 1.
void percentile_ranks(std::int32_t n, std::int32_t ranks[n_percentiles]) {
  for (int k = 0; k < n_percentiles; ++k)
    ranks[k] = peakrisk::lround(n * percentile_levels[k]);
}

void realization_statistics(dvec risks, std::int32_t n,
                            const std::int32_t ranks[n_percentiles], bool full_sort,
                            double column[n_statistics + 1]) {
  const std::int32_t mean_row = row_of(statistic::mean);
  if (full_sort) {
    double mean = 0.0, variance = 0.0;
    moment(risks, n, &mean, &variance);
    sort(static_cast<std::uint32_t>(n), risks);
    for (int k = 1; k <= n_percentiles; ++k) column[k] = risks[ranks[k - 1]];
    column[mean_row] = mean;
    return;
  }
  column[mean_row] = realization_mean(risks, n);
  select_ranks(static_cast<std::uint32_t>(n), risks, ranks, n_percentiles, &column[1]);
}

double realization_mean(dvec risks, std::int32_t n) {
  // Exactly as moment forms it; its variance is not needed.
  double s = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) s += risks[i];
  return s / n;
}

}  // namespace peakrisk
