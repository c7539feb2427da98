/*
 * Holds the values of a run to their limits and turns a breach into a failure made of a label, a
 * clause and the value as shown. The limits of single values sit in one table; check_whole and
 * check_number read the same rows, one comparing in integers, the other in doubles. Names of
 * families, statistics and lane paths are looked up elsewhere, and a miss lists the names that
 * would be taken. The checks share no state, and a step_result without a value means the rule is
 * kept, so a caller can pass a failure on as it comes.
 */
#include "peakrisk/input/rules.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

// The counts end up in 32-bit integers, so this is their upper bound. The clauses below spell the
// number out as text, so bound and clause must change together.
constexpr std::int64_t most_counted = std::numeric_limits<std::int32_t>::max();

// One row per rule: the range of its values (ends included unless open)
// and the clause its message gives.
struct rule_row {
  rule r;
  // Doubles serve both kinds of rule. INFINITY as an open end leaves finite values unbounded but
  // refuses an infinite one.
  double least, most;
  bool least_open, most_open;
  const char* clause;
};

// clang-format off
const std::array<rule_row, 11> rule_table = {{
  {rule::realizations, min_outer, most_counted, false, false,
   "must be a whole number from 501 to 2147483647"},
  {rule::simulations, min_inner, most_counted, false, false,
   "must be a whole number from 11 to 2147483647"},
  {rule::standard_error, 0.0, INFINITY, false, true, "must be 0 or more"},
  {rule::correlation, -1.0, 1.0, false, false, "must lie between -1 and 1"},
  {rule::peak, 0.0, INFINITY, true, true, "must be positive"},
  {rule::seed, -static_cast<double>(seed_time_limit), static_cast<double>(seed_time_limit),
   false, false,
   "must be a whole number from -2^60 to 2^60 (-1152921504606846976 to "
   "1152921504606846976)"},
  {rule::threads, 0, 1024, false, false, "must be a whole number from 0 to 1024"},
  {rule::target, 0.0, 1.0, true, true, "must be a risk between 0 and 1"},
  {rule::precision, 0.0, 1.0, true, false,
   "must be a share of a cell's value, above 0 and at most 1 (0.1 for 10 %)"},
  {rule::max_realizations, min_outer, most_counted, false, false,
   "must be a whole number from 501 to 2147483647"},
  {rule::scale, 0.0, INFINITY, true, true,
   "must be a positive factor (0.8 for peaks 20 % lower)"},
}};
// clang-format on

const rule_row& row_of(rule r) {
  // The row is found by its rule and not by its position, so the table need not follow the order
  // of the enum. A new rule needs its own row, or it would be held to the first row's range.
  for (const rule_row& row : rule_table)
    if (row.r == r) return row;
  return rule_table[0];  // every rule has its row
}

failure refused(const std::string& label, const char* clause, const std::string& shown) {
  return failure{label + " " + clause +
                 (shown.empty() ? std::string() : ", not " + shown)};
}

}  // namespace

outcome<family> check_family(const std::string& name, const std::string& label,
                             const std::string& shown) {
  // The name goes into the message through `shown` as it stands, so the caller does the quoting;
  // check_statistic_key quotes its key itself.
  if (const std::optional<family> f = family_named(name)) return *f;
  std::string names;
  for (const family_row& row : family_rows)
    names += (names.empty() ? "" : ", ") + std::string(row.name);
  return failure{label + " must name a family, one of " + names + ", not " + shown};
}

const char* rule_clause(rule r) {
  return row_of(r).clause;
}

step_result check_whole(rule r, std::int64_t value, const std::string& label,
                        const std::string& shown) {
  // Both ends count as inside and the open flags are not consulted, so only rules with closed,
  // finite bounds belong here: INFINITY has no value as an integer. For threads, 1024 passes and
  // -7 is refused.
  const rule_row& row = row_of(r);
  // Every bound of a whole-number rule is a whole number below 2^61, exact
  // as a double, so the comparison in integers is the table's.
  const auto least = static_cast<std::int64_t>(row.least);
  const auto most = static_cast<std::int64_t>(row.most);
  if (value < least || value > most) return refused(label, row.clause, shown);
  return std::nullopt;
}

step_result check_number(rule r, double value, const std::string& label,
                         const std::string& shown) {
  const rule_row& row = row_of(r);
  // The comparisons are negated so that a NaN, which compares false with everything, falls
  // outside. With an open end the bound itself is refused: a peak of 0 gives !(0 > 0), true, while
  // a standard error of 0 gives !(0 >= 0), false, and passes.
  const bool low = row.least_open ? !(value > row.least) : !(value >= row.least);
  const bool high = row.most_open ? !(value < row.most) : !(value <= row.most);
  if (low || high || std::isnan(value)) return refused(label, row.clause, shown);
  return std::nullopt;
}

outcome<statistic> check_statistic_key(const std::string& key, const std::string& label) {
  if (const std::optional<statistic> k = statistic_of_key(key)) return *k;
  std::string keys;
  for (const char* k : statistic_keys) keys += std::string(keys.empty() ? "" : ", ") + k;
  return failure{label + " must be one of " + keys + ", not " + peakrisk::quoted(key)};
}

outcome<lane_path> check_lanes(const std::string& name, const std::string& label) {
  const std::string given = label + "=" + name;
  const std::optional<lane_path> asked = lane_path_named(name);
  if (!asked)
    return failure{
        given +
        " names no path of the finishing work: give scalar, sse2, avx2 or avx512"};
  // A known name may still ask for a path this processor lacks; the message then lists the ones it
  // has.
  if (!has_lane_path(*asked)) {
    std::string has;
    for (const lane_path p : every_lane_path)
      if (has_lane_path(p))
        has += (has.empty() ? "" : ", ") + std::string(lane_path_name(p));
    return failure{given + ": this processor has no " + name +
                   " path for the finishing work (it has " + has + ")"};
  }
  return *asked;
}

step_result check_interval(double minimum, double maximum, const std::string& min_label,
                           const std::string& max_label) {
  // Equal ends pass, which allows an interval of a single value. Both must be numbers already, as
  // a NaN would compare false here.
  if (minimum > maximum) return failure{min_label + " must not exceed " + max_label};
  return std::nullopt;
}

step_result check_target_count(std::size_t count, const std::string& label) {
  if (count > static_cast<std::size_t>(max_targets))
    return failure{"at most " + std::to_string(max_targets) +
                   " targets can be given: " + label + " gives " + std::to_string(count)};
  return std::nullopt;
}

step_result check_record_length(std::size_t count, const std::string& label) {
  if (count < static_cast<std::size_t>(min_site_peaks) ||
      count > static_cast<std::size_t>(max_site_peaks))
    return failure{label + " holds " + std::to_string(count) +
                   (count == 1 ? " peak" : " peaks") + "; a record holds from " +
                   std::to_string(min_site_peaks) + " to " +
                   std::to_string(max_site_peaks)};
  return std::nullopt;
}

step_result check_tail(std::int64_t k, std::int32_t n, const std::string& label,
                       const std::string& shown) {
  // With 36 peaks k runs from 1 to 34, with the smallest site record of 6 from 1 to 4.
  if (k < 1 || k > n - 2)
    return failure{label + " must lie between 1 and " + std::to_string(n - 2) +
                   " (the record's " + std::to_string(n) + " peaks less 2)" +
                   (shown.empty() ? std::string() : ", not " + shown)};
  return std::nullopt;
}

step_result check_cap(std::int64_t cap, bool with_precision, std::int32_t first_count,
                      const std::string& label, const std::string& precision_label,
                      const std::string& first_label) {
  // The cap arrives in 64 bits, so a number too large for a count is judged and shown as it was
  // given.
  const std::string shown = std::to_string(cap);
  if (!with_precision) return failure{label + " goes with " + precision_label};
  if (step_result f = check_whole(rule::max_realizations, cap, label, shown)) return f;
  // A cap equal to the first count passes: the run may then stop where it began.
  if (cap < first_count)
    return failure{label + " must not be below the " + std::to_string(first_count) +
                   " realizations the run begins with (" + first_label + "), not " +
                   shown};
  return std::nullopt;
}

}  // namespace peakrisk
