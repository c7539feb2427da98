// What each value of a run may be: one rule per kind of value, one message
// each. Every entrance (a card, a site file, the command line, run() and so
// the web page) checks its values through these, with a label that says
// where the value came from ("input item 5 (n_outer)", "--seed",
// "riverside.toml:40:8: [run] seed"), so that one bad value gets one
// message wherever it is given: the label, the rule's clause, and the value
// as the entrance shows it ("--threads must be a whole number from 0 to
// 1024, not -7").
//
// The readers of the input forms decide what a word or a TOML value is (a
// whole number, a number, a name); the rules decide which values a run
// takes.
#pragma once

#include <cstdint>
#include <string>

#include "peakrisk/families/fit.hpp"
#include "peakrisk/numeric/lanes.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/statistics.hpp"

namespace peakrisk {

// A site file's record: from min_site_peaks to max_site_peaks peaks, with
// a note below coarse_site_peaks. The acceptance range's exactness
// (model/acceptance.hpp) is checked for every record length up to the
// largest.
inline constexpr std::int32_t min_site_peaks = 6;
inline constexpr std::int32_t coarse_site_peaks = 20;
inline constexpr std::int32_t max_site_peaks = 10000;

// A value with the label that names it in messages.
template <class T>
struct labelled {
  T value;
  std::string label;
};

// The rules of single values, in one table (rules.cpp) with their clauses.
enum class rule {
  realizations,      // outer realizations: 501 to 2^31 - 1
  simulations,       // inner simulations: 11 to 2^31 - 1
  standard_error,    // not negative
  correlation,       // -1 to 1
  peak,              // positive
  seed,              // -2^60 to 2^60
  threads,           // 0 to 1024
  target,            // a risk strictly between 0 and 1
  precision,         // a share above 0 and at most 1
  max_realizations,  // a count from 501 (and from the first count: cap_from_start)
  scale,             // a positive factor of every peak
};

// The clause of a rule, as its message gives it after the label: "must be
// a whole number from 0 to 1024".
const char* rule_clause(rule r);

// Whether the value keeps the rule; the failure names the label, the
// clause and, where `shown` is not empty, the value as the entrance shows
// it (", not -7").
step_result check_whole(rule r, std::int64_t value, const std::string& label,
                        const std::string& shown);
step_result check_number(rule r, double value, const std::string& label,
                         const std::string& shown);

// The statistic a decision is stated for, by its key (run/statistics.hpp):
// one of p5, p25, p50, p75, p95, mean.
outcome<statistic> check_statistic_key(const std::string& key, const std::string& label);

// A path of the finishing work by its name (numeric/lanes.hpp) that this
// processor has: "LABEL=NAME names no path ..." or "LABEL=NAME: this
// processor has no NAME path ... (it has ...)".
outcome<lane_path> check_lanes(const std::string& name, const std::string& label);

// The family of the year-to-year spread by its exact name (families/fit.hpp:
// empirical-tail, lognormal, weibull, gumbel, gev); `shown` is the name as
// the entrance shows it.
outcome<family> check_family(const std::string& name, const std::string& label,
                             const std::string& shown);

// The rules that join two values or count them.

// The allowed interval: its minimum must not exceed its maximum.
step_result check_interval(double minimum, double maximum, const std::string& min_label,
                           const std::string& max_label);

// At most max_targets targets.
step_result check_target_count(std::size_t count, const std::string& label);

// A site file's record: from min_site_peaks to max_site_peaks peaks.
step_result check_record_length(std::size_t count, const std::string& label);

// The tail over the k largest of n peaks: 1 <= k <= n - 2, so that the
// body keeps two peaks below its threshold.
step_result check_tail(std::int64_t k, std::int32_t n, const std::string& label,
                       const std::string& shown);

// A cap on the realizations that the precision asks for: only with a
// precision, and not below the first count of the run, which the cap could
// only cut short.
step_result check_cap(std::int64_t cap, bool with_precision, std::int32_t first_count,
                      const std::string& label, const std::string& precision_label,
                      const std::string& first_label);

}  // namespace peakrisk
