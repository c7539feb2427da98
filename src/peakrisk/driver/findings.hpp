// What the further outputs show of a run: the numbers are computed here,
// once, so that the HTML page and the JSON file hold the same ones.
//
// Every quantile over the realizations follows the rule of
// analysis/order_statistics.hpp (rank floor(i m / 40) for the level i/40, the
// rule of the report's table), and the cells of the table are the report's
// cells themselves.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "peakrisk/analysis/correlation.hpp"
#include "peakrisk/analysis/order_statistics.hpp"
#include "peakrisk/driver/run_state.hpp"
#include "peakrisk/driver/simulation.hpp"
#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// The statistics of a realization, in the order of the percentile matrix's
// rows, and the uncertain inputs of a realization, in the log's order.
inline constexpr const char* statistic_names[n_statistics] = {
    "5th percentile",  "25th percentile", "50th percentile",
    "75th percentile", "95th percentile", "mean risk"};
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
std::array<double, n_cdf_levels> cdf_levels();

// The median and the central 95 % interval over the realizations.
struct spread {
  double median = 0.0;
  double lower = 0.0;  // 2.5 %
  double upper = 0.0;  // 97.5 %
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

  std::array<spread, n_statistics> summary;

  // The table: rows 1..39 at [i - 1], its column means, and whether a row
  // has a flagged cell.
  std::vector<std::array<table_cell, n_statistics>> table;
  std::array<double, n_statistics> column_mean{};

  // The percentile file's 999 lines: the six values of line g at [g - 1].
  std::vector<std::array<double, n_statistics>> distribution;

  // Family of CDFs: at each of the cdf_levels, the quantiles over the
  // realizations at 2.5, 25, 50, 75 and 97.5 % ([band][level]), and the
  // curves of the first realizations ([curve][level]).
  std::vector<std::vector<double>> cdf_bands;
  std::vector<std::vector<double>> cdf_curves;

  // Dose-risk: log-spaced doses over the concentrations the record gives
  // within the allowed interval, the risks of the input line, and the
  // 2.5, 50 and 97.5 % over the drawn pairs ([band][dose]).
  std::vector<double> doses;
  std::vector<double> nominal_risks;
  std::vector<std::vector<double>> dose_bands;
  std::vector<double> peaks;  // the sorted record

  // Uncertainty importance of each input for each statistic.
  std::array<rank_importance, n_statistics> importance;

  // Convergence: counts k of realizations, and the 2.5, 50 and 97.5 % of the
  // first k values of the 95th percentile and of the mean risk
  // ([band][point]).
  std::vector<std::int64_t> counts;
  std::vector<std::vector<double>> running_p95;
  std::vector<std::vector<double>> running_mean;

  // Variability and uncertainty: A, B the medians of the 50th and 95th
  // percentiles, C, D their 97.5 % points.
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
};

// The realizations shown one by one in the family of CDFs.
inline constexpr std::int32_t n_shown_curves = 50;

// The findings of a finished run from its log and its row-sorted percentile
// matrix.
run_findings find_results(const run_state_t& state, const realization_log& log,
                          dmat sorted_pct);

// The text of a note on a correlation ("" for none).
const char* note_text(correlation_note note);

// The statistics that the summary states, as indices into statistic_names:
// the median year, the 95th-percentile year and the mean.
inline constexpr std::int32_t summary_statistics[3] = {2, 4, 5};

// "95th-percentile yearly risk: median 7.0e-2 over the uncertainty, 95 %
// interval 8.8e-3 to 2.9e-1" for statistic k (0-based).
std::string summary_text(const run_findings& f, std::int32_t k);

// A variability/uncertainty ratio: its name, its value (NaN when A is 0) and
// the sentence that explains it.
struct ratio_finding {
  const char* name;  // "B/A", "C/A", "D/A"
  const char* kind;  // "variability", "uncertainty", "both"
  double value;
  std::string text;
};
std::array<ratio_finding, 3> ratio_findings(const run_findings& f);

// The rule of the quantiles over the realizations, and of the table's
// intervals, in words.
extern const char* const quantile_rule_text;
extern const char* const interval_rule_text;

}  // namespace peakrisk
