#include "peakrisk/run/realization.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "peakrisk/analysis/order_statistics.hpp"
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

// An empty list keeps its matrix as a one-cell placeholder, which a count
// of 0 leaves unread.
std::int32_t rows_of(std::size_t n) {
  return n == 0 ? 1 : static_cast<std::int32_t>(n);
}

std::int32_t columns_of(std::size_t n, std::int32_t n_outer) {
  return n == 0 ? 1 : n_outer;
}

constexpr std::int32_t n_bounds = 4;

}  // namespace

realization_store::realization_store(std::int32_t n, log_contents what)
    : n_outer(n),
      contents(std::move(what)),
      slope(1, n),
      intercept(1, n),
      resample_mean(1, n),
      resample_scale(1, n),
      resample_max(1, n),
      resample_threshold(1, n),
      statistics(1, n_statistics, 1, n),
      grid(1, rows_of(contents.grid_levels.size()), 1,
           columns_of(contents.grid_levels.size(), n)),
      above(1, rows_of(contents.targets.size()), 1,
            columns_of(contents.targets.size(), n)),
      fit(1, rows_of(contents.fit_levels.size()), 1,
          columns_of(contents.fit_levels.size(), n)),
      bounds(1, n_bounds, 1, contents.bounds ? n : 1),
      parameters(1, rows_of(static_cast<std::size_t>(contents.parameters)), 1,
                 columns_of(static_cast<std::size_t>(contents.parameters), n)),
      log{slope.get(),
          intercept.get(),
          resample_mean.get(),
          resample_scale.get(),
          resample_max.get(),
          resample_threshold.get(),
          statistics.get(),
          static_cast<std::int32_t>(contents.grid_levels.size()),
          contents.grid_levels.data(),
          grid.get(),
          static_cast<std::int32_t>(contents.targets.size()),
          contents.targets.data(),
          above.get(),
          static_cast<std::int32_t>(contents.fit_levels.size()),
          contents.fit_levels.data(),
          fit.get(),
          contents.bounds,
          bounds.get(),
          contents.parameters,
          parameters.get()} {}

std::uint64_t realization_store_bytes(std::int32_t n_outer,
                                      const log_contents& contents) {
  // Six inputs, the statistics, the grid, the fit and the bounds, one double
  // each per realization, and a count per target.
  const std::uint64_t doubles =
      6 + n_statistics + contents.grid_levels.size() + contents.fit_levels.size() +
      (contents.bounds ? n_bounds : 0) + static_cast<std::uint64_t>(contents.parameters);
  const std::uint64_t per =
      doubles * sizeof(double) + contents.targets.size() * sizeof(std::int32_t);
  return per * (static_cast<std::uint64_t>(n_outer) + 1);
}

void copy_realizations(const realization_store& from, realization_store& to,
                       std::int32_t n) {
  const realization_log &a = from.log, &b = to.log;
  for (std::int32_t j = 1; j <= n; ++j) {
    b.slope[j] = a.slope[j];
    b.intercept[j] = a.intercept[j];
    b.resample_mean[j] = a.resample_mean[j];
    b.resample_scale[j] = a.resample_scale[j];
    b.resample_max[j] = a.resample_max[j];
    b.resample_threshold[j] = a.resample_threshold[j];
    for (std::int32_t k = 1; k <= n_statistics; ++k)
      b.statistics[k][j] = a.statistics[k][j];
    for (std::int32_t g = 1; g <= a.n_grid; ++g) b.grid[g][j] = a.grid[g][j];
    for (std::int32_t t = 1; t <= a.n_targets; ++t) b.above[t][j] = a.above[t][j];
    for (std::int32_t g = 1; g <= a.n_fit; ++g) b.fit[g][j] = a.fit[g][j];
    if (a.has_bounds)
      for (std::int32_t r = 1; r <= n_bounds; ++r) b.bounds[r][j] = a.bounds[r][j];
    for (std::int32_t p = 1; p <= a.n_parameters; ++p)
      b.parameters[p][j] = a.parameters[p][j];
  }
}

realization_draw::realization_draw(std::int32_t n_peaks, std::int32_t n_inner)
    : record(1, n_peaks), values(1, n_inner) {}

step_result draw_inputs(const run_setup& setup, std::int32_t j, realization_draw& draw,
                        generator& g, realization_log* log) {
  const peak_record& source = setup.record;
  const std::int32_t n = source.n;
  const dvec record = draw.record.get();
  // Counting the positions of the sorted record gives the sorted resample.
  resample_sorted_peaks(n, source.x(), record, g);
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
    log->resample_threshold[j] = record[n - source.tail];
  }
  return std::nullopt;
}

step_result draw_values(const run_setup& setup, std::int32_t j, realization_draw& draw,
                        generator& g) {
  // A family's years are accepted whatever they are: the finishing fits.
  if (family_run(setup)) {
    draw_family_values(setup.n_inner, draw.values.get(), g);
    return std::nullopt;
  }
  const outcome<value_range> accepted =
      reachable_values(setup.record.n, setup.record.tail, draw.record.get(), draw.scale,
                       setup.min_conc, setup.max_conc, j);
  if (!accepted) return accepted.error();
  draw_table_values(accepted->first, accepted->last, setup.n_inner, draw.values.get(), g);
  return std::nullopt;
}

outcome<lane_path> finishing_lanes(std::optional<lane_path> asked) {
  if (!asked) return widest_lane_path();
  if (!has_lane_path(*asked))
    return failure{"this processor has no " + std::string(lane_path_name(*asked)) +
                   " path for the finishing work"};
  return *asked;
}

finish_plan make_plan(const run_setup& setup, dmat pct, bool full_sort, lane_path lanes,
                      realization_log* log) {
  finish_plan plan;
  plan.lanes = lanes;
  plan.n_inner = setup.n_inner;
  plan.n_peaks = setup.record.n;
  plan.tail = setup.record.tail;
  plan.full_sort = full_sort;
  plan.pct = pct;
  plan.log = log;
  if (family_run(setup)) {
    plan.family = true;
    plan.record = record_family_years(setup);
    plan.lo = setup.min_conc;
    plan.hi = setup.max_conc;
  }
  const std::int32_t n = plan.n_inner;
  percentile_ranks(n, plan.ranks);
  if (log != nullptr) {
    for (std::int32_t g = 0; g < log->n_grid; ++g)
      plan.further.push_back({grid_rank(n, log->grid_levels[g]), log->grid, g + 1});
    if (log->has_bounds) {
      const rank_interval p05 = order_statistic_interval(n, percentile_levels[0]);
      const rank_interval p95 = order_statistic_interval(n, percentile_levels[4]);
      const std::int64_t ends[n_bounds] = {p05.lower, p05.upper, p95.lower, p95.upper};
      for (std::int32_t r = 0; r < n_bounds; ++r)
        plan.further.push_back({static_cast<std::int32_t>(ends[r]), log->bounds, r + 1});
    }
    // The selection takes its ranks ascending.
    std::stable_sort(plan.further.begin(), plan.further.end(),
                     [](const auto& a, const auto& b) { return a.rank < b.rank; });
    for (const auto& f : plan.further) plan.further_ranks.push_back(f.rank);
  }
  if (plan.further.empty() || plan.full_sort) return plan;
  std::vector<std::pair<std::int32_t, std::int32_t>> order;  // rank, who
  for (std::int32_t k = 0; k < n_percentiles; ++k)
    order.push_back({plan.ranks[k], -1 - k});
  for (std::size_t g = 0; g < plan.further.size(); ++g)
    order.push_back({plan.further[g].rank, static_cast<std::int32_t>(g)});
  std::sort(order.begin(), order.end());
  plan.further_at.resize(plan.further.size());
  for (std::size_t t = 0; t < order.size(); ++t) {
    plan.merged_ranks.push_back(order[t].first);
    const std::int32_t who = order[t].second;
    if (who < 0)
      plan.statistic_at[-1 - who] = static_cast<std::int32_t>(t);
    else
      plan.further_at[static_cast<std::size_t>(who)] = static_cast<std::int32_t>(t);
  }
  return plan;
}

namespace {

// The risks of risks[1..m] above each target, added to counts.
void count_above(const realization_log& log, lane_path lanes, dvec risks, std::int32_t m,
                 std::int32_t* counts) {
  for (std::int32_t t = 0; t < log.n_targets; ++t)
    counts[t] += static_cast<std::int32_t>(count_above(lanes, m, risks, log.targets[t]));
}

// The resample's fitted distribution at the log's levels.
void keep_fit(const finish_plan& plan, const realization_draw& draw, std::int32_t j,
              const family_years* years) {
  const realization_log& log = *plan.log;
  if (years != nullptr) {
    for (std::int32_t g = 1; g <= log.n_fit; ++g)
      log.fit[g][j] = quantile_of(years->fit, log.fit_levels[g - 1]);
    return;
  }
  for (std::int32_t g = 1; g <= log.n_fit; ++g)
    log.fit[g][j] = peak_quantile(plan.n_peaks, plan.tail, draw.record.get(), draw.scale,
                                  log.fit_levels[g - 1]);
}

}  // namespace

// The risks are made block by block in stages, each over the whole block, so
// that the calls of the logarithms and exponentials follow one another
// without a branch between them.
void finish_realization(const realization_draw& draw, dvec risks, const finish_plan& plan,
                        std::int32_t j, std::vector<double>& found) {
  constexpr std::int32_t block = 512;
  const std::int32_t n = plan.n_inner;
  const dvec record = draw.record.get();
  const ivec values = draw.values.get();
  const realization_log* log = plan.log;
  const bool counting = log != nullptr && log->n_targets > 0;
  std::int32_t counts[max_targets] = {};
  double probits[block];
  // The risks' sum in index order, for the mean, formed as they are made.
  double sum = 0.0;
  // A family run fits the resample here, on the finishing thread.
  family_years fitted_years;
  if (plan.family) {
    fitted_years = resample_family_years(plan.lanes, plan.record, plan.n_peaks, record,
                                         plan.lo, plan.hi);
    if (plan.fit_flags != nullptr) plan.fit_flags[j] = fitted_years.fit.flags;
    if (log != nullptr)
      for (std::int32_t p = 1; p <= log->n_parameters; ++p)
        log->parameters[p][j] = fitted_years.fit.parameters[p - 1];
  }
  for (std::int32_t start = 1; start <= n; start += block) {
    const std::int32_t m = std::min(block, n - start + 1);
    const dvec z = convert_dvector(probits, 1, m);
    if (plan.family) {
      family_years_log10(plan.lanes, fitted_years, m,
                         convert_ivector(&values[start], 1, m), z);
    } else {
      peak_quantiles(plan.n_peaks, plan.tail, record, draw.scale, m,
                     convert_ivector(&values[start], 1, m), z);
      portable_log10s(plan.lanes, m, z, z);
    }
    const dvec block_risks = convert_dvector(&risks[start], 1, m);
    probit_risks_summed(plan.lanes, m, z, draw.slope, draw.intercept, block_risks, &sum);
    // Counted while the block is in cache, before the selection rearranges it.
    if (counting) count_above(*log, plan.lanes, block_risks, m, counts);
  }
  if (counting)
    for (std::int32_t t = 1; t <= log->n_targets; ++t) log->above[t][j] = counts[t - 1];
  if (log != nullptr && log->n_fit > 0)
    keep_fit(plan, draw, j, plan.family ? &fitted_years : nullptr);
  const double mean = sum / n;  // as realization_mean forms it
  const std::int32_t mean_row = row_of(statistic::mean);
  double column[n_statistics + 1];
  if (!plan.merged_ranks.empty()) {
    // One selection of the five ranks and the further ones together: the
    // same exact order statistics as two selections, for one pass fewer over
    // the risks.
    found.resize(plan.merged_ranks.size());
    column[mean_row] = mean;
    select_ranks(plan.lanes, static_cast<std::uint32_t>(n), risks,
                 plan.merged_ranks.data(), static_cast<int>(plan.merged_ranks.size()),
                 found.data());
    for (int k = 1; k <= n_percentiles; ++k)
      column[k] = found[static_cast<std::size_t>(plan.statistic_at[k - 1])];
    for (std::int32_t k = 1; k <= n_statistics; ++k) plan.pct[k][j] = column[k];
    for (std::size_t g = 0; g < plan.further.size(); ++g)
      plan.further[g].matrix[plan.further[g].row][j] =
          found[static_cast<std::size_t>(plan.further_at[g])];
    return;
  }
  if (plan.full_sort) {
    // The full sort forms its mean anew, as moment does: the check of the
    // sum formed above.
    realization_statistics(risks, n, plan.ranks, true, column);
  } else {
    column[mean_row] = mean;
    select_ranks(plan.lanes, static_cast<std::uint32_t>(n), risks, plan.ranks,
                 n_percentiles, &column[1]);
  }
  for (std::int32_t k = 1; k <= n_statistics; ++k) plan.pct[k][j] = column[k];
  if (plan.further.empty()) return;
  // The sort above only rearranged the risks: the r-th smallest is still the
  // r-th smallest.
  found.resize(plan.further_ranks.size());
  select_ranks(plan.lanes, static_cast<std::uint32_t>(n), risks,
               plan.further_ranks.data(), static_cast<int>(plan.further_ranks.size()),
               found.data());
  for (std::size_t g = 0; g < found.size(); ++g)
    plan.further[g].matrix[plan.further[g].row][j] = found[g];
}

}  // namespace peakrisk
