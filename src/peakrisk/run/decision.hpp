// What a decision on a run's results needs beyond its table: how likely a
// year's risk is above a target, how well the fitted distribution of the
// peaks follows the record, the model's assumptions with this run's figures,
// the set-ups that deserve a word, and how many realizations and
// simulations the precision asks for. Numbers only; the writers word them.
//
// Every quantile over the realizations follows the rule of the report's
// table (analysis/order_statistics.hpp): the q-quantile of M values is the
// value of rank floor(q M) of them sorted, at least 1.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "peakrisk/analysis/binomial.hpp"
#include "peakrisk/model/acceptance.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/run/family_years.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/record_fits.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/run/statistics.hpp"

namespace peakrisk {

// The levels at which the fit keeps each resample's distribution: 1 % to
// 99 % and the tail's 99.5 % and 99.9 %.
std::vector<double> fit_levels();

// In how many of the M realizations a statistic exceeds a target, with the
// exact 95 % interval of that share.
struct exceedance {
  std::int64_t count = 0;
  double share = 0.0;
  proportion_interval interval;
};

struct target_finding {
  double target = 0.0;
  // The share of its years above the target, per realization: its median
  // and its 95 % point over the realizations.
  double median_share = 0.0;
  double upper_share = 0.0;
  // The shares sorted, one per realization (the chart's distribution).
  std::vector<double> shares;
  per_statistic<exceedance> statistics;
};

// The record against its fitted distribution.
struct fit_finding {
  std::vector<double> levels;        // fit_levels()
  std::vector<double> fitted;        // the record's fitted concentration at each level
  std::vector<double> lower, upper;  // 2.5 % and 97.5 % of the resamples' at each level
  // The record sorted, at its plotting positions i / (n + 1), and the fitted
  // concentrations there (the Q-Q plot).
  std::vector<double> positions, record, fitted_at_record;
  double threshold = 0.0;  // where the tail begins, x[n - tail]
  double scale = 0.0;
  spread threshold_spread, scale_spread;  // over the resamples
};

// The assumptions' figures of this run.
struct assumption_figures {
  double negative_slope_share = 0.0;  // of the realizations, drawn
  double lowest_concentration = 0.0;  // the smallest the record's distribution gives
  double lowest_accepted = 0.0;       // the smallest it gives within the allowed interval
  double rejected_share = 0.0;        // of the draws from the record, by the interval
};

// How precise each cell of the report's table is asked to be, unless a run
// asked for another tolerance (--until-precise): its 95 % interval within
// 10 % of its value.
inline constexpr double default_tolerance = 0.1;

// How many simulations per realization the precision of the years asks for.
struct precision_finding {
  // The 5th and 95th percentiles of a realization over its years: the
  // median over the realizations of their intervals' relative half-width,
  // and the simulations per realization that would bring it to 10 %.
  double p05_half_width = 0.0, p95_half_width = 0.0;
  std::int64_t p05_needed = 0, p95_needed = 0;
};

// Whether a cell's interval reaches beyond tol of its value, by the rule of
// the loop that runs until the table is precise (an interval of one value
// is precise; any other around a value of 0 is not).
bool cell_imprecise(const table_cell& cell, double tol);

// The realizations the interval of a cell asks for: M (h / (tol v))^2
// rounded up, for its half-width h and value v; M when it is precise. An
// estimate: the width goes as 1/sqrt(M) only on average.
std::int64_t realizations_for(std::int64_t m, const table_cell& cell, double tol);

// The table's cells at a tolerance: which are imprecise, in how many rows,
// and the realizations that would bring them within it.
struct table_precision {
  double tolerance = default_tolerance;
  std::vector<per_statistic<bool>> imprecise;  // row i at [i - 1]
  std::int32_t imprecise_rows = 0;
  // The most that any imprecise cell asks for, 0 when none is;
  // realizations_unreachable when no count can do.
  std::int64_t realizations_needed = 0;
  per_statistic<std::int64_t> cell_needed;  // likewise, by column
};
inline constexpr std::int64_t realizations_unreachable =
    std::numeric_limits<std::int64_t>::max();
table_precision precision_of_table(const std::vector<per_statistic<table_cell>>& table,
                                   std::int64_t m, double tol);

// Whether every cell's interval is within tol of its value (an interval of
// one value counts as precise), and the realizations that would bring every
// cell there (the most that any cell asks for).
bool table_precise(const std::vector<per_statistic<table_cell>>& table, double tol);
std::int64_t realizations_for_table(const std::vector<per_statistic<table_cell>>& table,
                                    std::int64_t m, double tol);

// A set-up that deserves a word before the run starts: its kind (a word
// for the JSON) and its text (a sentence for standard error and the HTML).
struct setup_note {
  const char* kind;
  std::string text;
};

// How often one statistic lies above a target: values[1..m], one per
// realization, in any order.
exceedance exceedance_of(dvec values, std::int32_t m, double target);

// What a decision asks of one statistic of the years: its median and
// central 95 % over the realizations, its 95th percentile over them, and
// for each target how often it lies above.
struct target_answer {
  double target = 0.0;
  exceedance above;
};
struct decision_answer {
  statistic of = statistic::p95;
  std::int32_t realizations = 0;
  spread over;
  // The value of rank floor(38 M / 40) of the M realizations sorted, the
  // table's row 0.950: that many of them lie at or below it.
  double upper_5 = 0.0;
  std::int64_t upper_5_rank = 0;
  std::vector<target_answer> targets;
};

// From the statistic's row of the percentile matrix, sorted, over its m
// realizations (what the console needs, without the findings).
decision_answer answer_of(dvec sorted_row, std::int32_t m, statistic k,
                          const std::vector<double>& targets);

struct decision_findings;

// The same from the findings of the further outputs.
decision_answer answer_of(const run_findings& f, const decision_findings& d, statistic k);

struct decision_findings {
  std::vector<target_finding> targets;
  fit_finding fit;
  assumption_figures assumptions;
  precision_finding precision;
  std::vector<setup_note> notes;
  // The record under every family and its trend (run/record_fits.hpp), with
  // what a family run's rules did to its resamples.
  std::vector<record_fit_row> record_fits;
  std::optional<trend_result> trend;
  family model = family::empirical_tail;
  std::optional<resample_fit_counts> resample_fits;
};

// The record's fits (fit_record_families of the run) and trend into d, and
// their notes after d's: the run's family more than aic_margin above the
// best AIC or with an Anderson-Darling p below ad_level.
void find_record_fits(const run_setup& setup, const std::vector<std::int32_t>& years,
                      const std::vector<double>& peaks, std::vector<record_fit_row> fits,
                      decision_findings& d);

// From a finished run's log (kept with its targets, fit and bounds), its
// findings and the accepted range of its record.
decision_findings find_decision(const run_setup& setup, const realization_log& log,
                                const run_findings& findings, value_range accepted);

std::vector<setup_note> setup_notes(const run_setup& setup, value_range accepted);

// The notes on the record that the set-up's notes add: a trend of the peaks
// against their years with p below trend_level, an exponential tail over
// more than a third of the record (a run of empirical-tail).
std::vector<setup_note> record_notes(const run_setup& setup,
                                     const std::vector<std::int32_t>& years,
                                     const std::vector<double>& peaks);

// The fewest simulations per realization from which the distribution-free
// 95 % intervals of its 5th and 95th percentiles lie inside the years
// simulated (neither reaches the smallest or the largest).
std::int32_t resolving_inner();

}  // namespace peakrisk
