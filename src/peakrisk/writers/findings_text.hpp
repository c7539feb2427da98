// The words of the further outputs: the sentences that the HTML page and
// the JSON file both give, made from the findings' numbers.
#pragma once

#include <array>
#include <string>

#include "peakrisk/analysis/correlation.hpp"
#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/statistics.hpp"
#include "peakrisk/writers/run_record.hpp"

namespace peakrisk {

// The first letter of a sentence made a capital, unless its first word is
// not a plain word (a file name, "oz8.toml:3:1:", keeps its case).
std::string sentence(std::string text);

// The text of a note on a correlation ("" for none).
const char* note_text(correlation_note note);

// The statistics that the summary states: the median year, the
// 95th-percentile year and the mean.
inline constexpr statistic summary_statistics[3] = {statistic::p50, statistic::p95,
                                                    statistic::mean};

// "95th-percentile yearly risk: median 7.0e-2 over the uncertainty, 95 %
// interval 8.8e-3 to 2.9e-1" for statistic k, the interval rounded outward.
std::string summary_text(const run_findings& f, statistic k);
std::string summary_text(statistic k, const spread& s);

// A statistic of the years as a sentence names it: "the 95th-percentile
// yearly risk", "the mean yearly risk".
std::string statistic_subject(statistic k);

// What the statistic is in plain words: "the risk that one year in twenty
// exceeds".
const char* statistic_gloss(statistic k);

// "The 95th-percentile yearly risk is above the target 1e-4 in 98 % of the
// realizations of what is uncertain".
std::string above_target_text(statistic k, const target_answer& t);

// "97 to 99 %": the exact 95 % interval of a share of the realizations,
// which more realizations narrow (the simulation's precision).
std::string share_precision_text(const exceedance& e);

// "median 3.9e-2 over what is uncertain; 95 % of the realizations between
// 7.3e-3 and 1.6e-1".
std::string answer_spread_text(const decision_answer& a);

// "95th percentile over the uncertainty: 1.6e-1 (950 of the 1000
// realizations lie at or below it)".
std::string upper_5_text(const decision_answer& a);

// "The peaks were multiplied by 0.8 before the run (a scenario)"; "" for 1.
std::string scale_text(double scale);

// A tolerance as a percentage of a cell's value: "10 %", "5 %", "2.5 %".
std::string tolerance_text(double tol);

// The tolerance of a run's table: the one its precision run asked for,
// else the default (10 %).
double table_tolerance(const run_record& r);

// A variability/uncertainty ratio: its name, its value (NaN when A is 0) and
// the sentence that explains it.
struct ratio_finding {
  const char* name;  // "B/A", "C/A", "D/A"
  const char* kind;  // "variability", "uncertainty", "both"
  double value;
  std::string text;
};
std::array<ratio_finding, 3> ratio_findings(const run_findings& f);

// A target as the texts name it, in its shortest exact form with the
// exponent's leading zeros dropped ("1e-4", "2.5e-3").
std::string target_text(double target);

// "years above 1e-4: 12 % in the median realization, 31 % in the
// 95th-percentile realization" (rank floor(38 M / 40)).
std::string target_years_text(const target_finding& t);

// "the 95th-percentile year exceeds 1e-4 in 37 % of the realizations (the
// simulation's precision: 34 to 40 %)", the interval the exact 95 % one of
// that share.
std::string target_statistic_text(const target_finding& t, statistic k);

// "about 2400 realizations would bring every cell of the table within 10 %
// of its value (an estimate from this run; --until-precise 0.1 runs until
// they are, exactly)"; "" when every cell is. With a precision run that its
// cap stopped, the cap is named instead.
std::string rerun_text(const table_precision& p, const run_record& r);

// "about 2400 realizations" for a cell that is not precise.
std::string needs_text(std::int64_t m, const table_cell& cell, double tol);

// "precision 0.1 reached with 2400 realizations; a fixed run with 2400 gives
// the same files", or what the cap left undone.
std::string precise_run_text(const run_record::precision_run& p);

// The rule of the quantiles over the realizations, and of the table's
// intervals at a tolerance, in words.
extern const char* const quantile_rule_text;
std::string interval_rule_text(double tol);

}  // namespace peakrisk
