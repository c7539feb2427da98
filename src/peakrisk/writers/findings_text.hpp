// The words of the further outputs: the sentences that the HTML page and
// the JSON file both give, made from the findings' numbers.
#pragma once

#include <array>
#include <string>

#include "peakrisk/analysis/correlation.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/statistics.hpp"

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

// The rule of the quantiles over the realizations, and of the table's
// intervals, in words.
extern const char* const quantile_rule_text;
extern const char* const interval_rule_text;

}  // namespace peakrisk
