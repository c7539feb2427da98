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

// The text of a note on a correlation ("" for none).
const char* note_text(correlation_note note);

// The statistics that the summary states: the median year, the
// 95th-percentile year and the mean.
inline constexpr statistic summary_statistics[3] = {statistic::p50, statistic::p95,
                                                    statistic::mean};

// "95th-percentile yearly risk: median 7.0e-2 over the uncertainty, 95 %
// interval 8.8e-3 to 2.9e-1" for statistic k.
std::string summary_text(const run_findings& f, statistic k);
std::string summary_text(statistic k, const spread& s);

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

// "years above 1e-4: 12 % in the median realization; at most 31 % with 95 %
// confidence".
std::string target_years_text(const target_finding& t);

// "the 95th-percentile year exceeds 1e-4 in 37 % of the realizations (34 to
// 40 %)", the interval the exact 95 % one of that share.
std::string target_statistic_text(const target_finding& t, statistic k);

// "re-run with at least 2400 realizations to bring every cell of the table
// within 10 % of its value"; "" when no cell is flagged.
std::string rerun_text(const precision_finding& p);

// "precision 0.1 reached with 2400 realizations; a fixed run with 2400 gives
// the same files", or what the cap left undone.
std::string precise_run_text(const run_record::precision_run& p);

// The rule of the quantiles over the realizations, and of the table's
// intervals, in words.
extern const char* const quantile_rule_text;
extern const char* const interval_rule_text;

}  // namespace peakrisk
