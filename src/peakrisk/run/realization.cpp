#include "peakrisk/run/realization.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "peakrisk/model/dose_response.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/select.hpp"
#include "peakrisk/numeric/views.hpp"
#include "peakrisk/random/normal_cdf.hpp"
#include "peakrisk/run/sampling.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

// Without the grid, a one-cell placeholder that n_grid = 0 leaves unread.
std::int32_t grid_rows(const std::vector<double>& levels) {
  return levels.empty() ? 1 : static_cast<std::int32_t>(levels.size());
}

// The bootstrap that counts positions instead of sorting covers records of
// up to 64 peaks; longer ones take the sort, which gives the same draws and
// the same record.
constexpr std::int32_t counted_resample_limit = 64;

}  // namespace

realization_store::realization_store(std::int32_t n_outer,
                                     std::vector<double> grid_levels)
    : levels(std::move(grid_levels)),
      slope(1, n_outer),
      intercept(1, n_outer),
      resample_mean(1, n_outer),
      resample_scale(1, n_outer),
      resample_max(1, n_outer),
      statistics(1, n_statistics, 1, n_outer),
      grid(1, grid_rows(levels), 1, levels.empty() ? 1 : n_outer),
      log{slope.get(),
          intercept.get(),
          resample_mean.get(),
          resample_scale.get(),
          resample_max.get(),
          statistics.get(),
          static_cast<std::int32_t>(levels.size()),
          levels.data(),
          grid.get()} {}

std::uint64_t realization_store_bytes(std::int32_t n_outer, std::int32_t n_grid) {
  // Five inputs, the statistics and the grid, one double each per realization.
  const std::uint64_t per = 5 + n_statistics + static_cast<std::uint64_t>(n_grid);
  return per * sizeof(double) * (static_cast<std::uint64_t>(n_outer) + 1);
}

realization_draw::realization_draw(std::int32_t n_peaks, std::int32_t n_inner)
    : record(1, n_peaks), values(1, n_inner) {}

step_result draw_inputs(const run_setup& setup, std::int32_t j, realization_draw& draw,
                        generator& g, realization_log* log) {
  const peak_record& source = setup.record;
  const std::int32_t n = source.n;
  const dvec record = draw.record.get();
  if (n <= counted_resample_limit)
    resample_sorted_peaks(n, source.x(), record, g);
  else
    resample_peaks(n, source.x(), record, 1, g);
  draw.scale = tail_scale(n, source.tail, record);
  draw_dose_response(setup.slope, setup.slope_se, setup.intercept, setup.intercept_se,
                     setup.rho, &draw.slope, &draw.intercept, g);
  // A finite line keeps every risk a number: an accepted concentration is
  // positive and finite, so its logarithm is finite, the probit finite or
  // infinite but never NaN, and the normal distribution of either a number.
  if (!std::isfinite(draw.slope) || !std::isfinite(draw.intercept))
    return failure{"realization " + std::to_string(j) + " drew the slope " +
                   shortest_text(draw.slope) + " and the intercept " +
                   shortest_text(draw.intercept) +
                   ": the standard errors (input items 8 and 10) are too large to "
                   "compute with"};
  if (log != nullptr) {
    double sum = 0.0;
    for (std::int32_t i = 1; i <= n; ++i) sum += record[i];
    log->slope[j] = draw.slope;
    log->intercept[j] = draw.intercept;
    log->resample_mean[j] = sum / n;
    log->resample_scale[j] = draw.scale;
    log->resample_max[j] = record[n];
  }
  return std::nullopt;
}

step_result draw_values(const run_setup& setup, std::int32_t j, realization_draw& draw,
                        generator& g) {
  const outcome<value_range> accepted =
      reachable_values(setup.record.n, setup.record.tail, draw.record.get(), draw.scale,
                       setup.min_conc, setup.max_conc, j);
  if (!accepted) return accepted.error();
  draw_table_values(accepted->first, accepted->last, setup.n_inner, draw.values.get(), g);
  return std::nullopt;
}

finish_plan make_plan(const run_setup& setup, dmat pct, bool full_sort,
                      realization_log* log) {
  finish_plan plan;
  plan.n_inner = setup.n_inner;
  plan.n_peaks = setup.record.n;
  plan.tail = setup.record.tail;
  plan.full_sort = full_sort;
  plan.pct = pct;
  plan.log = log;
  percentile_ranks(plan.n_inner, plan.ranks);
  if (log != nullptr)
    for (std::int32_t g = 0; g < log->n_grid; ++g)
      plan.grid_ranks.push_back(grid_rank(plan.n_inner, log->grid_levels[g]));
  if (plan.grid_ranks.empty() || plan.full_sort) return plan;
  std::vector<std::pair<std::int32_t, std::int32_t>> order;  // rank, who
  for (std::int32_t k = 0; k < n_percentiles; ++k)
    order.push_back({plan.ranks[k], -1 - k});
  for (std::size_t g = 0; g < plan.grid_ranks.size(); ++g)
    order.push_back({plan.grid_ranks[g], static_cast<std::int32_t>(g)});
  std::sort(order.begin(), order.end());
  plan.grid_at.resize(plan.grid_ranks.size());
  for (std::size_t t = 0; t < order.size(); ++t) {
    plan.merged_ranks.push_back(order[t].first);
    const std::int32_t who = order[t].second;
    if (who < 0)
      plan.statistic_at[-1 - who] = static_cast<std::int32_t>(t);
    else
      plan.grid_at[static_cast<std::size_t>(who)] = static_cast<std::int32_t>(t);
  }
  return plan;
}

// The risks are made block by block in stages, each over the whole block, so
// that the calls of the logarithms and exponentials follow one another
// without a branch between them.
void finish_realization(const realization_draw& draw, dvec risks, const finish_plan& plan,
                        std::int32_t j, std::vector<double>& found) {
  constexpr std::int32_t block = 512;
  const std::int32_t n = plan.n_inner;
  const dvec record = draw.record.get();
  const ivec values = draw.values.get();
  double probits[block];
  // The risks' sum in index order, for the mean, formed as they are made.
  double sum = 0.0;
  for (std::int32_t start = 1; start <= n; start += block) {
    const std::int32_t m = std::min(block, n - start + 1);
    const dvec z = convert_dvector(probits, 1, m);
    peak_quantiles(plan.n_peaks, plan.tail, record, draw.scale, m,
                   convert_ivector(&values[start], 1, m), z);
    portable_log10s(m, z, z);
    for (std::int32_t i = 1; i <= m; ++i) z[i] = z[i] * draw.slope + draw.intercept;
    normal_cdfs_summed(m, z, convert_dvector(&risks[start], 1, m), &sum);
  }
  const double mean = sum / n;  // as realization_mean forms it
  const std::int32_t mean_row = row_of(statistic::mean);
  double column[n_statistics + 1];
  if (!plan.merged_ranks.empty()) {
    // One selection of the five ranks and the grid's together: the same
    // exact order statistics as two selections, for one pass fewer over the
    // risks.
    found.resize(plan.merged_ranks.size());
    column[mean_row] = mean;
    select_ranks(static_cast<std::uint32_t>(n), risks, plan.merged_ranks.data(),
                 static_cast<int>(plan.merged_ranks.size()), found.data());
    for (int k = 1; k <= n_percentiles; ++k)
      column[k] = found[static_cast<std::size_t>(plan.statistic_at[k - 1])];
    for (std::int32_t k = 1; k <= n_statistics; ++k) plan.pct[k][j] = column[k];
    for (std::size_t g = 0; g < plan.grid_at.size(); ++g)
      plan.log->grid[static_cast<std::int32_t>(g) + 1][j] =
          found[static_cast<std::size_t>(plan.grid_at[g])];
    return;
  }
  if (plan.full_sort) {
    // The full sort forms its mean anew, as moment does: the check of the
    // sum formed above.
    realization_statistics(risks, n, plan.ranks, true, column);
  } else {
    column[mean_row] = mean;
    select_ranks(static_cast<std::uint32_t>(n), risks, plan.ranks, n_percentiles,
                 &column[1]);
  }
  for (std::int32_t k = 1; k <= n_statistics; ++k) plan.pct[k][j] = column[k];
  if (plan.grid_ranks.empty()) return;
  // The sort above only rearranged the risks: the r-th smallest is still the
  // r-th smallest.
  found.resize(plan.grid_ranks.size());
  select_ranks(static_cast<std::uint32_t>(n), risks, plan.grid_ranks.data(),
               static_cast<int>(plan.grid_ranks.size()), found.data());
  for (std::size_t g = 0; g < found.size(); ++g)
    plan.log->grid[static_cast<std::int32_t>(g) + 1][j] = found[g];
}

}  // namespace peakrisk
