/*
 * Turns a finished run's realization log into the figures for a decision, and words the notes on
 * its set-up and its record. find_decision gathers targets, fit, assumptions and precision;
 * find_record_fits then adds the family fits and trend to the same value, and answer_of reads the
 * targets already stored there. The precision functions share two helpers, one for an interval's
 * relative half-width and one that scales a count by its square. The log's arrays and the record
 * count from 1 while the vectors built here count from 0, so indices shift by one where the two
 * meet.
 */
#include "peakrisk/run/decision.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "peakrisk/analysis/curves.hpp"
#include "peakrisk/analysis/order_statistics.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/random/normal_cdf.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/family_years.hpp"
#include "peakrisk/run/results.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

// Kept as 38/40 rather than reduced to 19/20, because answer_of also uses the numerator as the
// table's row number.
constexpr rank_level upper_5{38, 40};  // the 95 % point
// The order matters: find_fit takes the first quantile as the lower band and the second as the
// upper.
constexpr rank_level band_ends[2] = {lower_95, upper_95};
constexpr rank_level spread_levels[3] = {lower_95, median_level, upper_95};
// The two note limits are shares, not percentages: 0.01 is 1 % of the realizations.
constexpr double note_negative_slopes = 0.01;
constexpr double note_rejected = 0.5;
constexpr double wanted_precision = default_tolerance;
constexpr std::int64_t unreachable = realizations_unreachable;

// Copies v[1..n] into a vector that starts at 0, the form the one-argument spread_of takes.
std::vector<double> series(dvec v, std::int32_t n) {
  return std::vector<double>(&v[1], &v[1] + n);
}

// Needs a non-empty vector in ascending order. The rank counts from 1, hence the subtraction: 1000
// values at 38/40 give rank 950, which is element 949.
double at_level(const std::vector<double>& sorted, rank_level level) {
  const auto m = static_cast<std::int64_t>(sorted.size());
  return sorted[static_cast<std::size_t>(quantile_rank(m, level) - 1)];
}

// The levels are asked for in ascending order but a spread starts with its median, so the middle
// quantile comes first here.
spread spread_of(const std::vector<double>& values) {
  const std::vector<double> q = sample_quantiles(values, spread_levels);
  return {q[1], q[0], q[2]};
}

// The relative half-width of an interval [lo, hi] around v; 0 for one
// value, infinity when v is 0 and the interval is not.
double relative_half_width(double lo, double hi, double v) {
  // Tested before the value's sign, so that an interval of one value around 0 counts as precise
  // instead of infinitely wide.
  if (hi == lo) return 0.0;
  // Written as a negated comparison so that a negative value or a NaN gives infinity as well as 0
  // does.
  if (!(v > 0.0)) return std::numeric_limits<double>::infinity();
  // For example, the interval 8 to 12 around 10 gives 0.2.
  return (hi - lo) / 2.0 / v;
}

// n (w / tol)^2 rounded up, for a relative half-width w, at least n.
std::int64_t scaled_count(std::int64_t n, double w, double tol) {
  // A width within the tolerance keeps the present count, so the result never asks for fewer than
  // n.
  if (!(w > tol)) return n;
  // An interval's width shrinks about as one over the square root of the count, so the count grows
  // with the square of the ratio: n = 1000, w = 0.2 and tol = 0.1 give 4000.
  const double need = std::ceil(static_cast<double>(n) * (w / tol) * (w / tol));
  // The limit lies just below 2^63, so the cast is defined. An infinite width fails the comparison
  // and comes back as unreachable.
  return need < 9e18 ? std::max(n, static_cast<std::int64_t>(need)) : unreachable;
}

// Target t counts from 1 as in log.above, while log.targets starts at 0. Each share is a
// realization's count of years above the target divided by its simulated years.
target_finding find_target(const realization_log& log, std::int32_t t, std::int32_t m,
                           std::int32_t n_inner) {
  target_finding f;
  f.target = log.targets[t - 1];
  for (std::int32_t j = 1; j <= m; ++j)
    f.shares.push_back(log.above[t][j] / double(n_inner));
  // Both at_level calls need ascending order. From here on a share's position no longer tells
  // which realization it came from.
  std::sort(f.shares.begin(), f.shares.end());
  f.median_share = at_level(f.shares, median_level);
  f.upper_share = at_level(f.shares, upper_5);
  // This asks a different question from the shares: in how many realizations the statistic itself
  // exceeds the target. It reads the log's rows in their own order, since counting needs no
  // sorting.
  for (const statistic k : every_statistic)
    f.statistics[k] = exceedance_of(log.statistics[row_of(k)], m, f.target);
  return f;
}

// Evaluates one fitted distribution twice, at the log's levels for the band and at the record's
// plotting positions for the Q-Q plot, then adds the resamples' threshold and scale.
fit_finding find_fit(const run_setup& s, const realization_log& log, std::int32_t m) {
  const peak_record& r = s.record;
  const dvec x = r.x();
  fit_finding f;
  f.levels = std::vector<double>(log.fit_levels, log.fit_levels + log.n_fit);
  // The record's own distribution: its tail model, or its family's fit.
  const bool family = family_run(s);
  // Fetched once, before the loops, since every level and position reuses it. Without a family it
  // stays a default value that fitted_at does not read.
  const family_fit own = family ? record_family_years(s).fit : family_fit{};
  auto fitted_at = [&](double level) {
    return family ? quantile_of(own, level)
                  : peak_quantile(r.n, r.tail, x, r.scale, level);
  };
  for (const double level : f.levels) f.fitted.push_back(fitted_at(level));
  // One quantile pair per level over the m resamples, in the order of band_ends; the two vectors
  // are moved out, so band is spent afterwards.
  auto band = pointwise_quantiles(log.fit, log.n_fit, m, band_ends);
  f.lower = std::move(band[0]);
  f.upper = std::move(band[1]);
  for (std::int32_t i = 1; i <= r.n; ++i) {
    // Dividing by n + 1 keeps the positions strictly between 0 and 1, where a quantile is finite:
    // 9 peaks sit at 0.1 to 0.9. The 1.0 also makes the division a floating-point one.
    const double position = i / (r.n + 1.0);
    f.positions.push_back(position);
    f.record.push_back(x[i]);
    f.fitted_at_record.push_back(fitted_at(position));
  }
  // The record is sorted ascending, so with 20 peaks and a tail of 5 this is x[15], the largest
  // peak below the tail's five.
  f.threshold = x[r.n - r.tail];
  f.scale = r.scale;
  f.threshold_spread = spread_of(series(log.resample_threshold, m));
  f.scale_spread = spread_of(series(log.resample_scale, m));
  return f;
}

// The slope share comes from the realizations drawn; the other figures are computed from the
// record's distribution and the allowed interval, not counted in the log.
assumption_figures find_assumptions(const run_setup& s, const realization_log& log,
                                    std::int32_t m, value_range accepted) {
  const peak_record& r = s.record;
  assumption_figures a;
  std::int64_t negative = 0;
  for (std::int32_t j = 1; j <= m; ++j) negative += log.slope[j] < 0.0;
  a.negative_slope_share = static_cast<double>(negative) / m;
  if (family_run(s)) {
    const family_years own = record_family_years(s);
    // A quantile rises with its level, so the smallest deviate the generator can return gives the
    // lowest concentration a draw can reach.
    a.lowest_concentration = quantile_of(own.fit, uniform01_smallest);
    a.lowest_accepted = draw(own.years, uniform01_smallest);
    // A family run takes its rejected share from the fit's probability inside the interval; the
    // accepted range of table values is not used on this path.
    a.rejected_share = 1.0 - interval_probability(own.years);
    return a;
  }
  a.lowest_concentration = peak_quantile(r.n, r.tail, r.x(), r.scale, uniform01_smallest);
  // accepted.first is a generator table value, so it goes through uniform01_of to become the
  // deviate that the quantile takes.
  a.lowest_accepted =
      peak_quantile(r.n, r.tail, r.x(), r.scale, uniform01_of(accepted.first));
  a.rejected_share = 1.0 - accepted_fraction(accepted);
  return a;
}

// Bounds rows 1 and 2 hold the interval of the 5th percentile, rows 3 and 4 that of the 95th, one
// column per realization.
precision_finding find_precision(const run_setup& s, const realization_log& log,
                                 const run_findings& f) {
  precision_finding p;
  // Without logged bounds the figures keep their defaults of 0, which here mean not measured.
  if (!log.has_bounds) return p;
  const std::int32_t m = f.n_outer;
  std::vector<double> w05, w95;
  for (std::int32_t j = 1; j <= m; ++j) {
    w05.push_back(relative_half_width(log.bounds[1][j], log.bounds[2][j],
                                      log.statistics[row_of(statistic::p05)][j]));
    w95.push_back(relative_half_width(log.bounds[3][j], log.bounds[4][j],
                                      log.statistics[row_of(statistic::p95)][j]));
  }
  std::sort(w05.begin(), w05.end());
  std::sort(w95.begin(), w95.end());
  // A percentile of 0 can give an infinite half-width. The median ignores a few of these, where a
  // mean would become infinite from one; it turns infinite itself only when they reach its rank.
  p.p05_half_width = at_level(w05, median_level);
  p.p95_half_width = at_level(w95, median_level);
  // Scales the simulations per realization, not the realizations: the width of a percentile within
  // one realization depends on its years.
  p.p05_needed = scaled_count(s.n_inner, p.p05_half_width, wanted_precision);
  p.p95_needed = scaled_count(s.n_inner, p.p95_half_width, wanted_precision);
  return p;
}

}  // namespace

// Returns 101 ascending levels. Each is divided afresh from an integer, so no rounding error
// builds up along the list.
std::vector<double> fit_levels() {
  std::vector<double> levels;
  for (std::int32_t g = 1; g <= 99; ++g) levels.push_back(g / 100.0);
  levels.push_back(0.995);
  levels.push_back(0.999);
  return levels;
}

// The comparison is strict: a half-width equal to the tolerance still counts as precise.
bool cell_imprecise(const table_cell& cell, double tol) {
  return relative_half_width(cell.lower, cell.upper, cell.value) > tol;
}

table_precision precision_of_table(const std::vector<per_statistic<table_cell>>& table,
                                   std::int64_t m, double tol) {
  table_precision p;
  p.tolerance = tol;
  for (const auto& row : table) {
    // Each table row appends one row of marks, so marks and table share their indices; the
    // reference is used only until the next append.
    per_statistic<bool>& marks = p.imprecise.emplace_back();
    for (const statistic k : every_statistic) {
      marks[k] = cell_imprecise(row[k], tol);
      // Precise cells are skipped, which leaves the needed counts at 0 when nothing is imprecise.
      if (!marks[k]) continue;
      const std::int64_t need = realizations_for(m, row[k], tol);
      p.cell_needed[k] = std::max(p.cell_needed[k], need);
      // Unreachable is the largest 64-bit integer, so a single such cell carries through the
      // maximum.
      p.realizations_needed = std::max(p.realizations_needed, need);
    }
    // Adds a bool, so a row counts once however many of its cells are imprecise.
    p.imprecise_rows += std::any_of(marks.begin(), marks.end(), [](bool b) { return b; });
  }
  return p;
}

// Counts strictly above, so a value equal to the target does not count. m must be at least 1 for
// the division; 30 of 1000 gives a share of 0.03.
exceedance exceedance_of(dvec values, std::int32_t m, double target) {
  exceedance e;
  for (std::int32_t j = 1; j <= m; ++j) e.count += values[j] > target;
  e.share = static_cast<double>(e.count) / m;
  e.interval = clopper_pearson(e.count, m);
  return e;
}

decision_answer answer_of(dvec sorted_row, std::int32_t m, statistic k,
                          const std::vector<double>& targets) {
  decision_answer a;
  a.of = k;
  a.realizations = m;
  a.over = spread_of(sorted_row, m);
  a.upper_5_rank = quantile_rank(m, upper_5);
  // The row counts from 1, so the rank is the index itself, unlike in at_level. It must be sorted
  // ascending for this and for the spread.
  a.upper_5 = sorted_row[static_cast<std::int32_t>(a.upper_5_rank)];
  for (const double t : targets)
    a.targets.push_back({t, exceedance_of(sorted_row, m, t)});
  return a;
}

// Takes over figures already computed instead of sorting again, so find_decision must have filled
// d.targets first.
decision_answer answer_of(const run_findings& f, const decision_findings& d,
                          statistic k) {
  decision_answer a;
  a.of = k;
  a.realizations = f.n_outer;
  a.over = f.summary[k];
  // The table's row 38 is the level 38/40.
  a.upper_5_rank = quantile_rank(f.n_outer, upper_5);
  // This holds only while the table's rows step by 1/40: row 38 is at index 37.
  a.upper_5 = f.table[static_cast<std::size_t>(upper_5.num - 1)][k].value;
  for (const target_finding& t : d.targets)
    a.targets.push_back({t.target, t.statistics[k]});
  return a;
}

// Copies the figures stored with a compared run; its targets and its above rows run in parallel,
// one entry per target.
decision_answer answer_of(const compared_run& run, statistic k) {
  decision_answer a;
  a.of = k;
  a.realizations = run.realizations;
  a.over = run.summary[k];
  a.upper_5 = run.upper_5[k];
  a.upper_5_rank = run.upper_5_rank;
  for (std::size_t t = 0; t < run.targets.size(); ++t)
    a.targets.push_back({run.targets[t], run.above[t][k]});
  return a;
}

std::int64_t realizations_for(std::int64_t m, const table_cell& cell, double tol) {
  return scaled_count(m, relative_half_width(cell.lower, cell.upper, cell.value), tol);
}

// Stops at the first imprecise cell; a table without rows counts as precise.
bool table_precise(const std::vector<per_statistic<table_cell>>& table, double tol) {
  for (const auto& row : table)
    for (const table_cell& cell : row)
      if (cell_imprecise(cell, tol)) return false;
  return true;
}

std::int64_t realizations_for_table(const std::vector<per_statistic<table_cell>>& table,
                                    std::int64_t m, double tol) {
  // Starts from m, so a precise table gives back the present count, whereas precision_of_table
  // reports 0 for it.
  std::int64_t need = m;
  for (const auto& row : table)
    for (const table_cell& cell : row)
      need = std::max(need, realizations_for(m, cell, tol));
  return need;
}

// Fills the targets, fit, assumptions and precision; the notes, family fits and trend keep their
// defaults until find_record_fits or the caller adds them.
decision_findings find_decision(const run_setup& setup, const realization_log& log,
                                const run_findings& findings, value_range accepted) {
  const std::int32_t m = findings.n_outer;
  decision_findings d;
  for (std::int32_t t = 1; t <= log.n_targets; ++t)
    d.targets.push_back(find_target(log, t, m, setup.n_inner));
  // A log without fit levels leaves the fit empty.
  if (log.n_fit > 0) d.fit = find_fit(setup, log, m);
  d.assumptions = find_assumptions(setup, log, m, accepted);
  d.precision = find_precision(setup, log, findings);
  return d;
}

// Tries sizes upward and returns the first that passes. The loop needs no upper limit: the 5th
// percentile's rank grows as n / 20 but its interval only about as the square root of n, so both
// ends move inside in time.
std::int32_t resolving_inner() {
  for (std::int32_t n = 2;; ++n) {
    const rank_interval low = order_statistic_interval(n, percentile_levels[0]);
    const rank_interval high = order_statistic_interval(n, percentile_levels[4]);
    if (low.lower > 1 && high.upper < n) return n;
  }
}

// Needs only the set-up and the accepted range, so it can run before any realization is drawn.
// Several notes can apply at once.
std::vector<setup_note> setup_notes(const run_setup& s, value_range accepted) {
  const peak_record& r = s.record;
  const dvec x = r.x();
  std::vector<setup_note> notes;
  // A family's years come from its fit, not from the record's tail or body.
  const bool family = family_run(s);
  // The record is sorted ascending, so x[r.n] is the largest peak and x[1] the smallest.
  if (!family && s.min_conc > x[r.n])
    notes.push_back({"interval_above_record",
                     "the smallest allowed concentration " + shortest_text(s.min_conc) +
                         " lies above every recorded peak (the largest is " +
                         shortest_text(x[r.n]) +
                         "): every year's peak comes from the fitted exponential tail"});
  if (!family && s.max_conc < x[1])
    notes.push_back({"interval_below_record",
                     "the largest allowed concentration " + shortest_text(s.max_conc) +
                         " lies below every recorded peak (the smallest is " +
                         shortest_text(x[1]) +
                         "): every year's peak comes from the straight line from 0 to "
                         "the smallest peak"});
  // The chance that a normal slope falls below 0. A slope of 2 standard errors gives about 0.023
  // and is noted, one of 3 gives about 0.0013 and is not. A zero standard error skips the
  // division.
  const double negative = s.slope_se > 0.0 ? normal_cdf(-s.slope / s.slope_se) : 0.0;
  if (negative > note_negative_slopes)
    notes.push_back({"negative_slopes",
                     "the slope " + shortest_text(s.slope) + " with its standard error " +
                         shortest_text(s.slope_se) + " lets about " +
                         percent_text(negative) + " %" +
                         " of the realizations draw a negative slope (a risk that falls "
                         "as the concentration rises)"});
  if (family) {
    // A family's years are drawn from within the interval, not drawn again after a rejection, so
    // this note reports the share kept and has its own wording.
    const double kept = interval_probability(record_family_years(s).years);
    if (1.0 - kept > note_rejected)
      notes.push_back({"interval_rejects_most",
                       "the allowed concentrations " + shortest_text(s.min_conc) +
                           " to " + shortest_text(s.max_conc) + " hold " +
                           percent_text(kept) + " %" + " of the record's fit by the " +
                           row_of(s.model).name +
                           " family: every year's peak is drawn from that part of it"});
  }
  // Set to 0 for a family so that the note of the same kind above is not followed by a second one.
  const double rejected = family ? 0.0 : 1.0 - accepted_fraction(accepted);
  if (rejected > note_rejected)
    notes.push_back(
        {"interval_rejects_most",
         "the allowed concentrations " + shortest_text(s.min_conc) + " to " +
             shortest_text(s.max_conc) + " reject " + percent_text(rejected) + " %" +
             " of the draws from the record, which are drawn again: every "
             "year's peak comes from the " +
             percent_text(1.0 - rejected) + " %" + " of the distribution they keep"});
  const std::int32_t resolving = resolving_inner();
  if (s.n_inner < resolving)
    notes.push_back(
        {"inner_too_few",
         std::to_string(s.n_inner) +
             " simulations per realization do not resolve its 5th and 95th "
             "percentiles (their 95 % intervals reach its smallest and largest "
             "year); from " +
             std::to_string(resolving) + " simulations on they do"});
  return notes;
}

}  // namespace peakrisk

namespace peakrisk {

// Notes are appended, so those already in d keep their place ahead of these.
void find_record_fits(const run_setup& s, const std::vector<std::int32_t>& years,
                      const std::vector<double>& peaks, std::vector<record_fit_row> fits,
                      decision_findings& d) {
  d.model = s.model;
  // Moved in before own and b are bound, since both refer to elements of d.record_fits.
  d.record_fits = std::move(fits);
  d.trend = record_trend(years, peaks);
  // Indexed by the family's enumerator value, so the fits must hold a row for each family in the
  // enumeration's order.
  const record_fit_row& own = d.record_fits[static_cast<std::size_t>(s.model)];
  const std::string name = row_of(s.model).name;
  // The AIC comparison needs a best family, a run that uses a family and a fit that succeeded. A
  // run of the empirical tail skips it but can still get the Anderson-Darling note below.
  if (const std::optional<family> best = best_by_aic(d.record_fits);
      best && family_run(s) && own.fitted) {
    const record_fit_row& b = d.record_fits[static_cast<std::size_t>(*best)];
    if (own.aic > b.aic + aic_margin)
      d.notes.push_back(
          {"family_aic", "the run's family " + name + " has an AIC of " +
                             rounded_text(own.aic, 1, true, rounding::nearest) + ", " +
                             rounded_text(own.aic - b.aic, 1, true, rounding::nearest) +
                             " above the best family's (" + row_of(*best).name + ", " +
                             rounded_text(b.aic, 1, true, rounding::nearest) + ")"});
  }
  // The p-value comes from the bootstrap, so it is read only when samples were drawn.
  if (own.fitted && own.bootstrap.samples > 0 && own.bootstrap.ad_p < ad_level)
    d.notes.push_back(
        {"family_ad", "the Anderson-Darling test rejects the run's family " + name +
                          (s.model == family::empirical_tail
                               ? " (its exponential tail against the largest peaks)"
                               : "") +
                          " at the 5 % level: p = " +
                          rounded_text(own.bootstrap.ad_p, 3, true, rounding::nearest) +
                          " by the parametric bootstrap"});
}

// Works out the trend itself from years and peaks, so these notes do not depend on
// find_record_fits.
std::vector<setup_note> record_notes(const run_setup& s,
                                     const std::vector<std::int32_t>& years,
                                     const std::vector<double>& peaks) {
  std::vector<setup_note> notes;
  const std::optional<trend_result> t = record_trend(years, peaks);
  // Both an absent trend and one marked undefined are passed over before the p-value is read.
  if (t && t->defined && t->p_value < trend_level)
    notes.push_back({"trend", "the record has a trend of " +
                                  rounded_text(t->sen_slope, 3, true, rounding::nearest) +
                                  " per year (Sen's slope; Mann-Kendall p = " +
                                  rounded_text(t->p_value, 1, false, rounding::nearest) +
                                  ") and the model assumes none"});
  const peak_record& r = s.record;
  // Multiplying keeps the test in whole numbers, and exactly a third passes without a note: of 30
  // peaks a tail of 10 gives none, a tail of 11 does.
  if (!family_run(s) && 3 * r.tail > r.n)
    notes.push_back({"tail_share", "the exponential tail replaces the " +
                                       std::to_string(r.tail) + " largest of the " +
                                       std::to_string(r.n) +
                                       " peaks, more than a third of the record"});
  return notes;
}

}  // namespace peakrisk
