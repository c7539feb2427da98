// What the further outputs show of a run: the numbers are computed here,
// once, so that the HTML page and the JSON file hold the same ones. Their
// words are the writers' (writers/findings_text.hpp).
//
// Every quantile over the realizations follows the rule of
// analysis/order_statistics.hpp (rank floor(i m / 40) for the level i/40, the
// rule of the report's table), and the cells of the table are the report's
// cells themselves.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "peakrisk/analysis/correlation.hpp"
#include "peakrisk/analysis/order_statistics.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/run/statistics.hpp"

namespace peakrisk {

// The uncertain inputs of a realization, in the log's order.
inline constexpr std::int32_t n_inputs = 5;
inline constexpr const char* input_names[n_inputs] = {
    "drawn slope", "drawn intercept", "resample mean", "resample tail scale",
    "resample maximum"};

// Levels over the realizations: the median and the bounds of the central
// 95 % and 50 %, all in fortieths as the table's rows.
inline constexpr rank_level lower_95{1, 40}, lower_50{10, 40}, median_level{20, 40},
    upper_50{30, 40}, upper_95{39, 40};

// The levels of the further percentiles each realization keeps: 1 % to 99 %.
inline constexpr std::int32_t n_cdf_levels = 99;
// The doses of the band of dose-response curves, each with a risk per
// realization.
inline constexpr std::int32_t n_dose_band = 61;
std::vector<double> cdf_levels();

// The median and the central 95 % interval over the realizations.
struct spread {
  double median = 0.0;
  double lower = 0.0;  // 2.5 %
  double upper = 0.0;  // 97.5 %
};

// The same three, point by point along a series.
struct spread_series {
  std::vector<double> lower, median, upper;
};

// The median and the bounds of the central 50 % and 95 %, point by point.
struct band_series {
  std::vector<double> lower_95, lower_50, median, upper_50, upper_95;
};

// A cell of the report's table with its distribution-free 95 % interval.
struct table_cell {
  double value = 0.0;
  double lower = 0.0;
  double upper = 0.0;
  bool flagged = false;  // half the interval's width exceeds 10 % of the value
};

struct run_findings {
  std::int32_t n_outer = 0;
  std::int32_t n_inner = 0;

  per_statistic<spread> summary;

  // The table: rows 1..39 at [i - 1], and its column means.
  std::vector<per_statistic<table_cell>> table;
  per_statistic<double> column_mean;

  // The percentile file's 999 lines: line g at [g - 1].
  std::vector<per_statistic<double>> distribution;

  // Family of CDFs: at each of the cdf_levels, the bands over the
  // realizations, and the curves of the first realizations ([curve][level]).
  band_series cdf_bands;
  std::vector<std::vector<double>> cdf_curves;

  // Dose-risk: log-spaced doses over the concentrations the record gives
  // within the allowed interval, the risks of the input line, and their
  // spread over the drawn pairs.
  std::vector<double> doses;
  std::vector<double> nominal_risks;
  spread_series dose_bands;
  std::vector<double> peaks;  // the sorted record

  // Uncertainty importance of each input for each statistic.
  per_statistic<rank_importance> importance;

  // Convergence: counts k of realizations, and the spread of the first k
  // values of the 95th percentile and of the mean risk.
  std::vector<std::int64_t> counts;
  spread_series running_p95;
  spread_series running_mean;

  // Variability and uncertainty: A, B the medians of the 50th and 95th
  // percentiles, C, D their 97.5 % points.
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
};

// The report's table with each cell's interval, from the row-sorted matrix
// of m realizations.
std::vector<per_statistic<table_cell>> table_of(dmat sorted_pct, std::int32_t m);

// The median and central 95 % of a row of the percentile matrix, sorted,
// over its m realizations: the summary's figures of that statistic.
spread spread_of(dvec sorted_row, std::int32_t m);

// The realizations shown one by one in the family of CDFs.
inline constexpr std::int32_t n_shown_curves = 50;

// The findings of a finished run from its log (kept with the cdf_levels
// grid) and its row-sorted percentile matrix.
run_findings find_results(const run_setup& setup, const realization_log& log,
                          dmat sorted_pct);

}  // namespace peakrisk
