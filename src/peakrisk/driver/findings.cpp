/*
 * Condenses a finished run into one run_findings and words parts of it as sentences. find_results
 * hands the same object through five steps, which fill separate members, and then reads the
 * finished summary back for a, b, c and d. The table and summary pick values by rank from the
 * row-sorted matrix, whereas the correlations and running quantiles take the log, where position j
 * still stands for realization j. Matrix and log indices start at 1 and those of the findings at
 * 0, hence the shifts by one.
 */
#include "peakrisk/driver/findings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "peakrisk/analysis/curves.hpp"
#include "peakrisk/driver/format.hpp"
#include "peakrisk/driver/report.hpp"
#include "peakrisk/model/dose_response.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/moment.hpp"
#include "peakrisk/numeric/owned.hpp"

namespace peakrisk {

namespace {

// The order of the levels is the order of the bands in the results: index 0 is the lower bound, 1
// the median and 2 the upper bound. In band_levels the median sits at index 2.
constexpr rank_level spread_levels[3] = {lower_95, median_level, upper_95};
constexpr rank_level band_levels[5] = {lower_95, lower_50, median_level, upper_50,
                                       upper_95};
constexpr std::int32_t n_doses = 61;
constexpr int n_counts = 30;
constexpr std::int64_t first_count = 10;

// Copies elements 1..n into a vector that starts at 0, so v[1] becomes element 0.
std::vector<double> series(dvec v, std::int32_t n) {
  return std::vector<double>(&v[1], &v[1] + n);
}

// Needs a row sorted ascending and a rank within 1..M; M is itself a 32-bit count, so the
// narrowing cast loses nothing.
double at_rank(dvec sorted_row, std::int64_t rank) {
  return sorted_row[static_cast<std::int32_t>(rank)];
}

void find_table(dmat pct, run_findings* f) {
  const std::int32_t m = f->n_outer;
  for (std::int32_t k = 1; k <= n_statistics; ++k) {
    const dvec row = pct[k];
    spread& s = f->summary[static_cast<std::size_t>(k - 1)];
    s.median = at_rank(row, quantile_rank(m, median_level));
    s.lower = at_rank(row, quantile_rank(m, lower_95));
    s.upper = at_rank(row, quantile_rank(m, upper_95));
    double mean = 0.0, variance = 0.0;
    // moment delivers both values, but only the mean is kept.
    moment(row, m, &mean, &variance);
    f->column_mean[static_cast<std::size_t>(k - 1)] = mean;
  }
  f->table.resize(n_table_rows);
  for (std::int32_t i = 1; i <= n_table_rows; ++i) {
    // The ranks depend on M and the level alone, so one pair serves all six statistics of the row.
    // By the rule in interval_rule_text, M = 1000 and i = 20 give s = 15.81 and the ranks 469 and
    // 531.
    const rank_interval ranks = order_statistic_interval(m, i / 40.0);
    for (std::int32_t k = 1; k <= n_statistics; ++k) {
      table_cell& cell =
          f->table[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)];
      cell.value = at_rank(pct[k], quantile_rank(m, {i, 40}));
      cell.lower = at_rank(pct[k], ranks.lower);
      cell.upper = at_rank(pct[k], ranks.upper);
      // For a value of 0.020 with the interval 0.017 to 0.023, half the width is 0.003, above the
      // limit of 0.002, so the cell is flagged. The strict comparison leaves a cell with value 0
      // and zero width unflagged.
      cell.flagged = (cell.upper - cell.lower) / 2.0 > 0.1 * cell.value;
    }
  }
  for (std::int32_t g = 1; g <= n_percentile_lines; ++g) {
    std::array<double, n_statistics> line{};
    const std::int32_t column = percentile_line_column(m, g);
    for (std::int32_t k = 1; k <= n_statistics; ++k)
      line[static_cast<std::size_t>(k - 1)] = pct[k][column];
    // Appending puts line g at [g - 1] only because find_results starts from an empty object and
    // runs this step once.
    f->distribution.push_back(line);
  }
}

// The grid is indexed by level first and realization second, so a curve is gathered down one
// column j. With fewer than 50 realizations, all of them are shown.
void find_cdf_family(const realization_log& log, run_findings* f) {
  f->cdf_bands = pointwise_quantiles(log.grid, log.n_grid, f->n_outer, band_levels);
  for (std::int32_t j = 1; j <= std::min(n_shown_curves, f->n_outer); ++j) {
    std::vector<double> curve;
    for (std::int32_t g = 1; g <= log.n_grid; ++g) curve.push_back(log.grid[g][j]);
    f->cdf_curves.push_back(curve);
  }
}

// The doses run over the concentrations that the record's distribution
// gives between its 0.1 % and 99.9 % points, within the allowed interval.
void find_dose_risk(const run_state_t& state, const realization_log& log,
                    run_findings* f) {
  const run_setup& s = state.setup;
  const dvec peaks = s.peaks.get();
  const double scale = tail_scale(n_peaks, n_tail, peaks);
  double lo = std::max(s.min_conc, peak_quantile(n_peaks, n_tail, peaks, scale, 0.001));
  double hi = std::min(s.max_conc, peak_quantile(n_peaks, n_tail, peaks, scale, 0.999));
  // Logarithmic spacing needs a positive lower end, so a bound of 0 is replaced by a tenth of the
  // smaller of the lowest peak and hi: 5 and 40 give 0.5. The negated comparison would also catch
  // a NaN.
  if (!(lo > 0.0)) lo = std::min(peaks[1], hi) / 10.0;
  // Keeps the range from being empty or reversed: lo = 2 and hi = 2 become 2 to 2.002.
  if (!(hi > lo * 1.001)) hi = lo * 1.001;
  f->doses = log_spaced(lo, hi, n_doses);
  for (double d : f->doses)
    f->nominal_risks.push_back(probit_risk(d, s.slope, s.intercept));
  // The nominal risks use the slope and intercept of the input, the bands the pairs drawn in each
  // realization. Both run over the same doses, so their indices match.
  f->dose_bands =
      probit_band(f->doses, log.slope, log.intercept, f->n_outer, spread_levels);
  f->peaks = series(peaks, n_peaks);
}

// Correlating needs input and output of the same realization side by side, so the statistics come
// from the log: in the sorted matrix a column no longer belongs to one realization. The order of
// the inputs must stay that of input_names.
void find_importance(const realization_log& log, run_findings* f) {
  const std::int32_t m = f->n_outer;
  const std::vector<double> inputs[n_inputs] = {
      series(log.slope, m), series(log.intercept, m), series(log.resample_mean, m),
      series(log.resample_scale, m), series(log.resample_max, m)};
  for (std::int32_t k = 1; k <= n_statistics; ++k)
    f->importance[static_cast<std::size_t>(k - 1)] =
        rank_importance_of(inputs, series(log.statistics[k], m));
}

// Rows 5 and 6 of the log are the 95th percentile and the mean. They must stay in realization
// order, because each point takes the first k values; sorted rows would make the early points too
// low.
void find_convergence(const realization_log& log, run_findings* f) {
  const std::int32_t m = f->n_outer;
  f->counts = log_spaced_counts(first_count, m, n_counts);
  f->running_p95 =
      running_quantiles(series(log.statistics[5], m), f->counts, spread_levels);
  f->running_mean =
      running_quantiles(series(log.statistics[6], m), f->counts, spread_levels);
}

}  // namespace

// Level g is stored at [g - 1], from 0.01 at index 0 to 0.99 at index 98.
std::array<double, n_cdf_levels> cdf_levels() {
  std::array<double, n_cdf_levels> levels{};
  for (std::int32_t g = 1; g <= n_cdf_levels; ++g)
    levels[static_cast<std::size_t>(g - 1)] = g / 100.0;
  return levels;
}

run_findings find_results(const run_state_t& state, const realization_log& log,
                          dmat sorted_pct) {
  run_findings f;
  f.n_outer = state.setup.n_outer;
  f.n_inner = state.setup.n_inner;
  find_table(sorted_pct, &f);
  find_cdf_family(log, &f);
  find_dose_risk(state, log, &f);
  find_importance(log, &f);
  find_convergence(log, &f);
  // These read the summary, so find_table must have run. Index 2 is the 50th percentile and index
  // 4 the 95th.
  f.a = f.summary[2].median;
  f.b = f.summary[4].median;
  f.c = f.summary[2].upper;
  f.d = f.summary[4].upper;
  return f;
}

const char* note_text(correlation_note note) {
  switch (note) {
    case correlation_note::none:
      return "";
    case correlation_note::constant_input:
      return "the input is the same in every realization";
    case correlation_note::constant_output:
      return "the statistic is the same in every realization";
    case correlation_note::input_determined:
      return "the other inputs determine this input";
    case correlation_note::output_determined:
      return "the other inputs determine the statistic";
  }
  // Reached only by a value that matches no case, so a new enumerator without its own case would
  // show an empty note.
  return "";
}

// The wording has to change together with quantile_rank. For M = 1000 it gives the ranks 500, 25
// and 975; for M = 30 the 2.5 % point would have rank 0 and takes rank 1.
const char* const quantile_rule_text =
    "A q-quantile over the M realizations, for q = i/40, is the value of rank "
    "floor(i M / 40) (at least 1) among them sorted ascending: the rule of the "
    "report's table, whose cells these are. The median is the value of rank "
    "floor(M / 2), the 2.5 % point that of rank floor(M / 40), the 97.5 % point "
    "that of rank floor(39 M / 40).";

const char* const interval_rule_text =
    "Each cell's distribution-free 95 % interval runs from the value of rank "
    "floor(M q - 1.96 s) to that of rank ceil(M q + 1.96 s), s = sqrt(M q (1 - q)), "
    "both kept within 1..M. A cell is flagged when half the interval's width "
    "exceeds 10 % of its value.";

// k counts from 0 and is not checked here, so it must be below n_statistics.
std::string summary_text(const run_findings& f, std::int32_t k) {
  static const char* const heads[n_statistics] = {
      "5th-percentile yearly risk",         "25th-percentile yearly risk",
      "Median-year risk (50th percentile)", "75th-percentile yearly risk",
      "95th-percentile yearly risk",        "Mean yearly risk"};
  const spread& s = f.summary[static_cast<std::size_t>(k)];
  return std::string(heads[k]) + ": median " + scientific_text(s.median, 2) +
         " over the uncertainty, 95 % interval " + scientific_text(s.lower, 2) + " to " +
         scientific_text(s.upper, 2);
}

std::array<ratio_finding, 3> ratio_findings(const run_findings& f) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A zero or NaN median yields NaN instead of a division by zero; times tests the same condition,
  // so number and sentence agree.
  auto ratio = [&](double x) { return f.a > 0.0 ? x / f.a : nan; };
  auto times = [&](double x) {
    if (!(f.a > 0.0)) return std::string("(not defined: A is 0)");
    // For example, 3.14 becomes 3.1, 47.3 becomes 47, 126 becomes 130 and 12345 becomes 1.2e4.
    const double r = x / f.a;
    // Two significant digits, written plainly while that is short.
    const std::string text = r < 10.0    ? fixed_text(r, 1)
                             : r < 100.0 ? fixed_text(r, 0)
                             : r < 1e4   ? fixed_text(std::round(r / 10.0) * 10.0, 0)
                                         : scientific_text(r, 2);
    return text + " times";
  };
  return {
      {{"B/A", "variability", ratio(f.b),
        "Variability: in the median realization the risk of the 95th-percentile year "
        "is " +
            times(f.b) +
            " that of the median year (B/A): the spread of the risk from year to year."},
       {"C/A", "uncertainty", ratio(f.c),
        "Uncertainty: the 97.5 % point of the median year's risk is " + times(f.c) +
            " its median (C/A): the spread from what is not known about the record and "
            "the dose-response line."},
       {"D/A", "both", ratio(f.d),
        "Both: the 97.5 % point of the 95th-percentile year's risk is " + times(f.d) +
            " the median of the median year's (D/A): variability and uncertainty "
            "together."}}};
}

}  // namespace peakrisk
