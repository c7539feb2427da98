/*
 * Turns the findings' numbers into the English phrases and sentences of the further outputs. Where
 * a text depends on the statistic, its subject comes from a table indexed by that statistic; the
 * numbers are rounded by the shared conversions and the pieces joined into a new string. Interval
 * ends go through the helpers that round outward, and the wording of targets and percentages sits
 * in target_text and tolerance_text, which the longer sentences call. The functions share no
 * changing state and can be called in any order.
 */
#include "peakrisk/writers/findings_text.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/run/text.hpp"
#include "peakrisk/writers/format.hpp"

namespace peakrisk {

// The first word counts as plain when the first character outside letters, hyphen and apostrophe
// comes no earlier than the first space. In "the risk" both are at position 3, so the t is raised;
// in "oz8.toml:3:1:" the 8 at position 2 comes first and the text stays as it is.
std::string sentence(std::string text) {
  const std::size_t word = std::min(text.find(' '), text.size());
  const bool plain_word =
      text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-'") >=
      word;
  // The empty text passes the plain-word test (0 characters, nothing found), so it has to be
  // excluded before text[0] is read.
  if (plain_word && !text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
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
  // Reached only by a value that is none of the enumerators; with no default case above, a
  // compiler can still warn when a new enumerator lacks its text.
  return "";
}

// A namespace-scope const is local to its source file unless declared extern first, so the
// header's declaration is what lets other files link to this text. With M = 1000 the ranks it
// names are 500 for the median, 25 and 975 for the 2.5 % and 97.5 % points.
const char* const quantile_rule_text =
    "A q-quantile over the M realizations, for q = i/40, is the value of rank "
    "floor(i M / 40) (at least 1) among them sorted ascending: the rule of the "
    "report's table, whose cells these are. The median is the value of rank "
    "floor(M / 2), the 2.5 % point that of rank floor(M / 40), the 97.5 % point "
    "that of rank floor(39 M / 40).";

// Only tol varies; the rest words a rule that is not computed here, so the two must be changed
// together. For M = 1000 and q = 0.5, s is 15.8 and the ranks are 469 and 531; for M = 40 and q =
// 1/40 the lower rank would be -1 and is kept at 1.
std::string interval_rule_text(double tol) {
  return "Each cell's distribution-free 95 % interval runs from the value of rank "
         "floor(M q - 1.96 s) to that of rank ceil(M q + 1.96 s), s = sqrt(M q (1 - q)), "
         "both kept within 1..M. A cell is flagged when half the interval's width "
         "exceeds " +
         tolerance_text(tol) + " of its value.";
}

std::string summary_text(const run_findings& f, statistic k) {
  return summary_text(k, f.summary[k]);
}

std::string summary_text(statistic k, const spread& s) {
  // k indexes the table directly, so the entries must stand in the order of the statistic
  // enumerators; a swapped pair would compile and put the wrong name to the numbers. The same
  // holds for the other per_statistic tables below.
  static constexpr per_statistic<const char*> heads = {
      {"5th-percentile yearly risk", "25th-percentile yearly risk",
       "Median-year risk (50th percentile)", "75th-percentile yearly risk",
       "95th-percentile yearly risk", "Mean yearly risk"}};
  return std::string(heads[k]) + ": median " + scientific_text(s.median, 2) +
         " over the uncertainty, 95 % interval " +
         risk_interval_text(s.lower, s.upper, 2);
}

std::string statistic_subject(statistic k) {
  static constexpr per_statistic<const char*> subjects = {
      {"the 5th-percentile yearly risk", "the 25th-percentile yearly risk",
       "the risk of the median year", "the 75th-percentile yearly risk",
       "the 95th-percentile yearly risk", "the mean yearly risk"}};
  return subjects[k];
}

// The glosses state the share of years above the percentile, not below it: the 95th percentile is
// exceeded in 5 % of the years, 1 in 20, and the 5th in 19 of 20.
const char* statistic_gloss(statistic k) {
  static constexpr per_statistic<const char*> glosses = {
      {"the risk that 19 years in 20 exceed", "the risk that 3 years in 4 exceed",
       "the risk that half the years exceed", "the risk that 1 year in 4 exceeds",
       "the risk that 1 year in 20 exceeds", "the risk averaged over the years"}};
  return glosses[k];
}

std::string above_target_text(statistic k, const target_answer& t) {
  // The subject begins with a lower-case "the" so that it can also stand inside a sentence;
  // sentence() raises it here.
  return sentence(statistic_subject(k)) + " is above the target " +
         target_text(t.target) + " in " + percent_text(t.above.share) +
         " % of the realizations of what is uncertain";
}

std::string share_precision_text(const exceedance& e) {
  return percent_interval_text(e.interval.lower, e.interval.upper) + " %";
}

std::string answer_spread_text(const decision_answer& a) {
  return "median " + scientific_text(a.over.median, 2) +
         " over what is uncertain; 95 % of the realizations between " +
         risk_interval_text(a.over.lower, a.over.upper, 2, " and ");
}

std::string upper_5_text(const decision_answer& a) {
  return "95th percentile over the uncertainty: " + scientific_text(a.upper_5, 2) + " (" +
         std::to_string(a.upper_5_rank) + " of the " + std::to_string(a.realizations) +
         " realizations lie at or below it)";
}

std::string scale_text(double scale) {
  // The exact comparison is meant for the default 1.0, which a double holds exactly; a scale of
  // 0.999 still gets its sentence.
  if (scale == 1.0) return "";
  return "The peaks were multiplied by " + shortest_text(scale) +
         " before the run (a scenario)";
}

std::string tolerance_text(double tol) {
  // The fewest decimals that give the percentage itself (0.07 is 7 %, not
  // 7.000000000000001 %).
  const double p = 100.0 * tol;
  // Tries 0 to 5 decimals and takes the first text that reads back as p to within a relative 1e-9.
  // For tol = 0.025, p is 2.5: no decimals gives an error of 0.5, one decimal gives "2.5 %". A
  // percentage that needs more falls through to its shortest exact form.
  for (int decimals = 0; decimals < 6; ++decimals) {
    const std::string text = fixed_text(p, decimals);
    if (std::fabs(std::strtod(text.c_str(), nullptr) - p) <= 1e-9 * p) return text + " %";
  }
  return shortest_text(p) + " %";
}

double table_tolerance(const run_record& r) {
  return r.until_precise ? r.until_precise->tolerance : default_tolerance;
}

std::array<ratio_finding, 3> ratio_findings(const run_findings& f) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The test also turns away a NaN in A. The value is then NaN, which the JSON results write as
  // null, while times() below puts words in the sentence.
  auto ratio = [&](double x) { return f.a > 0.0 ? x / f.a : nan; };
  auto times = [&](double x) {
    if (!(f.a > 0.0)) return std::string("(not defined: A is 0)");
    // The form depends on the size of r: 3.24 gives "3.2", 42.6 gives "43", 437 is rounded to tens
    // as "440", and 12345 becomes "1.2e4".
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

std::string target_text(double target) {
  std::string text = shortest_exponent_text(target);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  const bool negative = text[e + 1] == '-';
  // Skips the sign and the leading zeros of the exponent: "1e-04" becomes "1e-4". An exponent of
  // zeros alone has no such digit, so its last zero is kept and "1e+00" becomes "1e0". The minus
  // is put back separately because the search passes over it.
  std::size_t digits = text.find_first_not_of("+-0", e + 1);
  if (digits == std::string::npos) digits = text.size() - 1;
  return text.substr(0, e + 1) + (negative ? "-" : "") + text.substr(digits);
}

std::string target_years_text(const target_finding& t) {
  return "years above " + target_text(t.target) + ": " + percent_text(t.median_share) +
         " % in the median realization, " + percent_text(t.upper_share) +
         " % in the 95th-percentile realization";
}

std::string target_statistic_text(const target_finding& t, statistic k) {
  static constexpr per_statistic<const char*> subjects = {
      {"the 5th-percentile year", "the 25th-percentile year", "the median year",
       "the 75th-percentile year", "the 95th-percentile year", "the mean yearly risk"}};
  const exceedance& e = t.statistics[k];
  return std::string(subjects[k]) + " exceeds " + target_text(t.target) + " in " +
         percent_text(e.share) + " % of the realizations (the simulation's precision: " +
         share_precision_text(e) + ")";
}

std::string rerun_text(const table_precision& p, const run_record& r) {
  if (p.realizations_needed == 0) return "";
  const std::string within = " would bring every cell of the table within " +
                             tolerance_text(p.tolerance) + " of its value";
  const std::string tol = shortest_text(p.tolerance);
  // Counts of realizations are 32-bit in a run, so an estimate at or past that type's largest
  // value is reported as out of reach and not as a number to try.
  if (p.realizations_needed >= std::numeric_limits<std::int32_t>::max())
    return "no count of realizations that a run can draw" + within;
  // Leaves its parenthesis open; both returns below must close it.
  const std::string about = "about " + std::to_string(p.realizations_needed) +
                            " realizations" + within + " (an estimate from this run";
  if (r.until_precise && r.until_precise->capped)
    return about + "; its cap of " + std::to_string(r.until_precise->cap) +
           " stopped --until-precise " + tol + " before they were: --max-realizations " +
           "raises it)";
  return about + "; --until-precise " + tol + " runs until they are, exactly)";
}

std::string needs_text(std::int64_t m, const table_cell& cell, double tol) {
  const std::int64_t need = realizations_for(m, cell, tol);
  // The largest 64-bit value stands for no finite count, so it must not be printed as a number.
  return need < std::numeric_limits<std::int64_t>::max()
             ? "about " + std::to_string(need) + " realizations"
             : "no count of realizations brings it within " + tolerance_text(tol);
}

std::string precise_run_text(const run_record::precision_run& p) {
  // The count drawn appears twice in either sentence: as the result, and as the fixed count that
  // repeats the run.
  const std::string m = std::to_string(p.chosen);
  if (p.capped)
    return "precision " + shortest_text(p.tolerance) +
           " not reached: the run stopped at " + m +
           " realizations, the most it could run; a fixed run with " + m +
           " gives the same files";
  return "precision " + shortest_text(p.tolerance) + " reached with " + m +
         " realizations; a fixed run with " + m + " gives the same files";
}

}  // namespace peakrisk
