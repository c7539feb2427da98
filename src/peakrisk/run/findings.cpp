#include "peakrisk/run/findings.hpp"

#include <algorithm>
#include <limits>

#include "peakrisk/analysis/curves.hpp"
#include "peakrisk/model/dose_response.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/moment.hpp"

namespace peakrisk {

namespace {

constexpr rank_level spread_levels[3] = {lower_95, median_level, upper_95};
constexpr rank_level band_levels[5] = {lower_95, lower_50, median_level, upper_50,
                                       upper_95};
constexpr int n_counts = 30;
constexpr std::int64_t first_count = 10;

std::vector<double> series(dvec v, std::int32_t n) {
  return std::vector<double>(&v[1], &v[1] + n);
}

// Ranks count from 1, as the row does, so no shift is needed.
double at_rank(dvec sorted_row, std::int64_t rank) {
  return sorted_row[static_cast<std::int32_t>(rank)];
}

// The quantiles at spread_levels, as analysis gives them, by name.
spread_series as_spread(std::vector<std::vector<double>> q) {
  // Relies on the order of spread_levels; the vectors are moved out, so q is spent afterwards.
  return {std::move(q[0]), std::move(q[1]), std::move(q[2])};
}

void find_table(dmat pct, run_findings* f) {
  const std::int32_t m = f->n_outer;
  for (const statistic k : every_statistic) {
    const dvec row = pct[row_of(k)];
    f->summary[k] = spread_of(row, m);
    double mean = 0.0, variance = 0.0;
    // The variance is required by the call but not kept.
    moment(row, m, &mean, &variance);
    f->column_mean[k] = mean;
  }
  f->table = table_of(pct, m);
  for (std::int32_t g = 1; g <= n_percentile_lines; ++g) {
    per_statistic<double> line;
    // One column serves all statistics. Each row is sorted by itself, so a line joins values of
    // equal rank, not the results of one realization.
    const std::int32_t column = percentile_line_column(m, g);
    for (const statistic k : every_statistic) line[k] = pct[row_of(k)][column];
    f->distribution.push_back(line);
  }
}

void find_cdf_family(const realization_log& log, run_findings* f) {
  auto q = pointwise_quantiles(log.grid, log.n_grid, f->n_outer, band_levels);
  f->cdf_bands = {std::move(q[0]), std::move(q[1]), std::move(q[2]), std::move(q[3]),
                  std::move(q[4])};
  // A run with fewer realizations than n_shown_curves shows all it has.
  for (std::int32_t j = 1; j <= std::min(n_shown_curves, f->n_outer); ++j) {
    std::vector<double> curve;
    // Rows of the grid are levels and columns are realizations, so one curve is read down column
    // j.
    for (std::int32_t g = 1; g <= log.n_grid; ++g) curve.push_back(log.grid[g][j]);
    f->cdf_curves.push_back(curve);
  }
}

// The doses run over the concentrations that the record's distribution
// gives between its 0.1 % and 99.9 % points, within the allowed interval.
void find_dose_risk(const run_setup& s, const realization_log& log, run_findings* f) {
  const peak_record& r = s.record;
  const dvec peaks = r.x();
  double lo = std::max(s.min_conc, peak_quantile(r.n, r.tail, peaks, r.scale, 0.001));
  double hi = std::min(s.max_conc, peak_quantile(r.n, r.tail, peaks, r.scale, 0.999));
  // Near the smallest double a tenth of a peak is 0, and so may be hi: the
  // doses stay positive, for their logarithms.
  if (!(lo > 0.0))
    lo = std::max(std::min(peaks[1], hi) / 10.0,
                  std::numeric_limits<double>::denorm_min());
  if (!(hi > lo * 1.001)) hi = lo * 1.001;
  f->doses = log_spaced(lo, hi, n_dose_band);
  for (double d : f->doses)
    f->nominal_risks.push_back(probit_risk(d, s.slope, s.intercept));
  f->dose_bands = as_spread(
      probit_band(f->doses, log.slope, log.intercept, f->n_outer, spread_levels));
  f->peaks = series(peaks, r.n);
}

void find_importance(const realization_log& log, run_findings* f) {
  const std::int32_t m = f->n_outer;
  // Entry j of every input belongs with entry j of the statistic. Sorting any of these series
  // would destroy the association being measured.
  const std::vector<double> inputs[n_inputs] = {
      series(log.slope, m), series(log.intercept, m), series(log.resample_mean, m),
      series(log.resample_scale, m), series(log.resample_max, m)};
  for (const statistic k : every_statistic)
    f->importance[k] = rank_importance_of(inputs, series(log.statistics[row_of(k)], m));
}

void find_convergence(const realization_log& log, run_findings* f) {
  const std::int32_t m = f->n_outer;
  // The counts run from first_count towards m, spaced by ratio, so early changes get as much room
  // as late ones.
  f->counts = log_spaced_counts(first_count, m, n_counts);
  f->running_p95 = as_spread(running_quantiles(
      series(log.statistics[row_of(statistic::p95)], m), f->counts, spread_levels));
  f->running_mean = as_spread(running_quantiles(
      series(log.statistics[row_of(statistic::mean)], m), f->counts, spread_levels));
}

}  // namespace

// Row i stands for the level i/40, steps of 2.5 %, and is stored at index i - 1. The rows of pct
// must be sorted upwards, since values and interval ends are both read by rank.
std::vector<per_statistic<table_cell>> table_of(dmat pct, std::int32_t m) {
  std::vector<per_statistic<table_cell>> table(n_table_rows);
  for (std::int32_t i = 1; i <= n_table_rows; ++i) {
    const rank_interval ranks = order_statistic_interval(m, i / 40.0);
    for (const statistic k : every_statistic) {
      table_cell& cell = table[static_cast<std::size_t>(i - 1)][k];
      const dvec row = pct[row_of(k)];
      // The level is passed as a ratio of integers: with m = 1000, i = 38 gives rank 950.
      cell.value = at_rank(row, quantile_rank(m, {i, 40}));
      cell.lower = at_rank(row, ranks.lower);
      cell.upper = at_rank(row, ranks.upper);
      // Multiplying instead of dividing lets a value of 0 through: it is flagged unless its
      // interval has no width. An interval from 8 to 12 around 10 is flagged, since 2 > 1.
      cell.flagged = (cell.upper - cell.lower) / 2.0 > 0.1 * cell.value;
    }
  }
  return table;
}

spread spread_of(dvec sorted_row, std::int32_t m) {
  return {at_rank(sorted_row, quantile_rank(m, median_level)),
          at_rank(sorted_row, quantile_rank(m, lower_95)),
          at_rank(sorted_row, quantile_rank(m, upper_95))};
}

std::vector<double> cdf_levels() {
  std::vector<double> levels;
  for (std::int32_t g = 1; g <= n_cdf_levels; ++g) levels.push_back(g / 100.0);
  return levels;
}

run_findings find_results(const run_setup& setup, const realization_log& log,
                          dmat sorted_pct) {
  run_findings f;
  f.n_outer = setup.n_outer;
  f.n_inner = setup.n_inner;
  find_table(sorted_pct, &f);
  find_cdf_family(log, &f);
  find_dose_risk(setup, log, &f);
  find_importance(log, &f);
  find_convergence(log, &f);
  // These four copy from the summary, so they must follow find_table.
  f.a = f.summary[statistic::p50].median;
  f.b = f.summary[statistic::p95].median;
  f.c = f.summary[statistic::p50].upper;
  f.d = f.summary[statistic::p95].upper;
  return f;
}

}  // namespace peakrisk
