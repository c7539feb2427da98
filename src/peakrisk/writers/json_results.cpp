/*
 * Turns one run's setup, record and findings into the JSON results text. json_results works out
 * the table's precision once, then fills one document member by member; the helpers each turn one
 * finding into an object or array and hand it back, writing null where a number has no meaning.
 * Since json is nlohmann's ordered type, members appear in the order they are assigned, so moving
 * a statement moves its member in the output. The helpers share no state and only read their
 * arguments. decision_json alone among them is outside the unnamed namespace, so that other
 * writers can call it through json_parts.hpp.
 */
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "peakrisk/writers/findings_text.hpp"
#include "peakrisk/writers/further_files.hpp"
#include "peakrisk/writers/internal/json_parts.hpp"

namespace peakrisk {

namespace {

// Overload for a spread_series, used for the dose bands and the running convergence figures. The
// overload for a single spread writes the median first, so the two differ in the order of their
// members.
json spread_json(const spread_series& s) {
  return {{"lower", s.lower}, {"median", s.median}, {"upper", s.upper}};
}

// Describes the input and how the run was set up. The title, intercept, slope and concentration
// limits are written twice, in items and again under the outer members, so a change to one must be
// made to the other.
json record_json(const run_setup& s, const run_record& r) {
  const peak_record& p = s.record;
  // The record is stored from index 1, so the copy of the sorted peaks starts one past begin();
  // element 0 is no peak and must not reach the output.
  json items = {
      {"title", s.title},
      {"dose_risk_file", r.dose_risk_name},
      {"percentile_file", r.percentile_name},
      {"report_file", r.report_name},
      {"outer_realizations", s.n_outer},
      {"inner_simulations", s.n_inner},
      {"intercept", s.intercept},
      {"intercept_se", s.intercept_se},
      {"slope", s.slope},
      {"slope_se", s.slope_se},
      {"rho", s.rho},
      {"min_concentration", s.min_conc},
      {"max_concentration", s.max_conc},
      {"peaks_sorted", std::vector<double>(p.sorted.begin() + 1, p.sorted.end())}};
  // Started as an object so that a run without further files writes {} and not null.
  json further = json::object();
  for (const auto& [key, name] : r.further) further[key] = name;
  // Stays null for a card. For a site file the years inside it may still be null, when the file
  // gave peaks without years.
  json site = nullptr;
  if (r.site)
    site = {{"text", r.site_text},
            {"peaks_in_order", r.peaks_in_order},
            {"years", r.years.empty() ? json(nullptr) : json(r.years)}};
  // The cast comes before the product, so it is made in 64 bits: 50,000 realizations of 50,000
  // simulations are 2,500,000,000, more than a 32-bit integer holds. allowed_interval becomes an
  // array, because a braced list turns into an object only when each element is a pair led by a
  // string. The scenario is null when the scale is exactly 1.
  return {{"title", s.title},
          {"input_file", r.input_name},
          {"form", r.site ? "site file" : "card"},
          {"units", r.units},
          {"peaks", p.n},
          {"tail_peaks", p.tail},
          {"items", items},
          {"site_file", site},
          {"probit",
           {{"equation", "risk = Phi(a + b * log10(C))"},
            {"words",
             "the risk of concentration C is the standard normal probability below "
             "a + b log10(C), with a the intercept and b the slope; no offset of 5"},
            {"a", s.intercept},
            {"b", s.slope}}},
          {"record_mean", p.mean},
          {"record_variance", p.variance},
          {"allowed_interval", {s.min_conc, s.max_conc}},
          {"total_simulations", static_cast<long long>(s.n_outer) * s.n_inner},
          {"seed",
           {{"value", static_cast<long long>(r.seed_time)},
            {"from", r.seed_source},
            {"report_seed", r.recorded_seed}}},
          {"repeat", r.repeat_command},
          {"further_outputs", further},
          {"scale", r.scale},
          {"scenario", r.scale == 1.0 ? json(nullptr) : json(scale_text(r.scale))}};
}

// A count of realizations; none (null) where no count can do.
json count_json(std::int64_t need) {
  // realizations_unreachable is itself the mark for "no count", so the comparison is strict: that
  // value and anything above it give null.
  return need < realizations_unreachable ? json(need) : json(nullptr);
}

// Writes the table as parallel arrays: rows[i] is the level of cells[i], and the cells of a row
// follow the order of every_statistic. The precision must come from the same findings, since its
// flags are read with the same i and k.
json table_json(const run_findings& f, const table_precision& p) {
  // Set up as arrays so that a table with no flagged rows writes an empty list rather than null.
  json rows = json::array(), cells = json::array(), more = json::array();
  for (std::size_t i = 0; i < f.table.size(); ++i) {
    // The levels go in steps of 1/40: i = 0 gives 0.025, i = 19 gives 0.5 and i = 38 gives 0.975.
    rows.push_back(static_cast<double>(i + 1) / 40.0);
    json row = json::array();
    // Collected over the whole row, so a row with several flagged cells is listed once in the rows
    // that need more realizations.
    bool flagged = false;
    for (const statistic k : every_statistic) {
      const table_cell& c = f.table[i][k];
      const bool imprecise = p.imprecise[i][k];
      // A cell gets realizations_needed only when it is flagged. A reader must therefore tell a
      // missing member (precise enough) from a null one (flagged, but no count of realizations
      // will do).
      json cell = {{"value", c.value},
                   {"lower", c.lower},
                   {"upper", c.upper},
                   {"flagged", imprecise}};
      // What a flagged cell asks for.
      if (imprecise)
        cell["realizations_needed"] =
            count_json(realizations_for(f.n_outer, c, p.tolerance));
      row.push_back(cell);
      flagged = flagged || imprecise;
    }
    cells.push_back(row);
    // Row numbers count from 1, so the row of level 0.025 is listed as 1, not 0.
    if (flagged) more.push_back(i + 1);
  }
  return {{"columns", statistic_names.values},
          {"rows", rows},
          {"cells", cells},
          {"column_mean", f.column_mean.values},
          {"interval_rule", interval_rule_text(p.tolerance)},
          {"rows_needing_more_realizations", more},
          {"tolerance", p.tolerance}};
}

// Gives, for each statistic, one entry per input with its rank correlation, interval and partial
// correlation, and the notes that qualify the two correlations.
json importance_json(const run_findings& f) {
  json statistics = json::array();
  for (const statistic k : every_statistic) {
    const rank_importance& imp = f.importance[k];
    json inputs = json::array();
    // The names, correlations, intervals and partial correlations are read by the same i, so they
    // must share one order of inputs, and each must be at least as long as spearman, which sets
    // the bound.
    for (std::size_t i = 0; i < imp.spearman.size(); ++i)
      inputs.push_back({{"input", input_names[i]},
                        {"spearman", imp.spearman[i].r},
                        {"lower", imp.spearman_interval[i].lower},
                        {"upper", imp.spearman_interval[i].upper},
                        {"note", note_text(imp.spearman[i].note)},
                        {"partial", imp.partial[i].r},
                        {"partial_note", note_text(imp.partial[i].note)}});
    statistics.push_back({{"statistic", statistic_names[k]}, {"inputs", inputs}});
  }
  // M is the number of realizations. With M = 1063 the variance is 1.06/1060 = 0.001, so the
  // interval reaches about 1.96 * 0.0316 = 0.062 to each side on the z scale. The words "other
  // four" fix the inputs at five and must change if input_names does.
  return {{"method",
           "Spearman rank correlation (mid-ranks for ties) over the realizations, "
           "95 % interval by Fisher's z with variance 1.06/(M - 3); partial rank "
           "correlation given the other four inputs"},
          {"inputs", input_names},
          {"statistics", statistics}};
}

json spread_json(const spread& s) {
  return {{"median", s.median}, {"lower", s.lower}, {"upper", s.upper}};
}

// Reports each target in two ways: the share of years above it, spread over the realizations, and,
// for each statistic, the count and share of realizations in which that statistic lies above it.
json targets_json(const decision_findings& d) {
  json targets = json::array();
  for (const target_finding& t : d.targets) {
    json statistics = json::array();
    for (const statistic k : every_statistic) {
      const exceedance& e = t.statistics[k];
      statistics.push_back({{"statistic", statistic_names[k]},
                            {"realizations_above", e.count},
                            {"share", e.share},
                            {"lower", e.interval.lower},
                            {"upper", e.interval.upper},
                            {"text", target_statistic_text(t, k)}});
    }
    targets.push_back({{"target", t.target},
                       {"years_above",
                        {{"median", t.median_share},
                         {"upper_95", t.upper_share},
                         {"text", target_years_text(t)},
                         {"sorted_over_realizations", t.shares}}},
                       {"statistics", statistics},
                       {"interval_rule",
                        "exact (Clopper-Pearson) 95 % interval of the share of "
                        "realizations"}});
  }
  return targets;
}

// Writes the fitted curve with its resample limits, the record at its plotting positions, and the
// two tail parameters with their spread. The dots in keys such as "resamples_lower_2.5" are part
// of the key, not a path into nested members.
json fit_json(const fit_finding& f) {
  return {{"levels", f.levels},
          {"fitted", f.fitted},
          {"resamples_lower_2.5", f.lower},
          {"resamples_upper_97.5", f.upper},
          {"plotting_positions", f.positions},
          {"record_sorted", f.record},
          {"fitted_at_positions", f.fitted_at_record},
          {"threshold", f.threshold},
          {"scale", f.scale},
          {"threshold_over_resamples", spread_json(f.threshold_spread)},
          {"scale_over_resamples", spread_json(f.scale_spread)}};
}

// A number of a fit, or null where the rule gives none.
json number_or_null(bool has, double v) {
  // The caller's v is evaluated even when has is false, so it must be readable then, though its
  // value is dropped. A NaN or infinity passed with has true also ends up as null, since the
  // library's dump writes non-finite numbers that way.
  return has ? json(v) : json(nullptr);
}

// A row is in one of three states: not fitted, which leaves parameters, errors and statistics
// null; fitted, which fills them; or fitted and bootstrapped, which adds the p-value and the plot.
json record_fit_json(const record_fit_row& row, const run_setup& s) {
  const family_row& names = row_of(row.id);
  const bool tail = row.id == family::empirical_tail;
  // Both stay null for a row that could not be fitted. The empirical tail gets parameters but
  // keeps null errors, as it has no standard errors to give.
  json parameters = nullptr, errors = nullptr;
  if (row.fitted) {
    parameters = json::object();
    if (tail) {
      parameters["threshold"] = row.tail.threshold;
      parameters["scale"] = row.tail.scale;
    } else {
      errors = json::object();
      // Parameter p of the fit is named by names.parameters[p], so the family's list of names and
      // the fit must keep the same order. Index 2 is the GEV's shape, the one parameter that can
      // be held.
      for (std::int32_t p = 0; p < names.n_parameters; ++p) {
        parameters[names.parameters[p]] = row.fit.parameters[p];
        // A parameter held at its bound, or an information that is not
        // positive definite, has no standard error.
        const bool held =
            row.id == family::gev && p == 2 && (row.fit.flags & fit_shape_at_bound) != 0;
        // For a GEV fit with its shape at the bound and errors.ok set, p = 0 and 1 write their
        // errors and p = 2 writes null; with errors.ok clear all three are null.
        errors[names.parameters[p]] =
            number_or_null(row.errors.ok && !held, row.errors.se[p]);
      }
    }
  }
  const bootstrap_result& b = row.bootstrap;
  // Without bootstrap samples there is neither a p-value nor an envelope, so both ad_p and the
  // plot depend on this flag.
  const bool tested = row.fitted && b.samples > 0;
  json plot = nullptr;
  if (tested) {
    const dvec x = s.record.x();
    // The tail is tested on its largest peaks alone. With 50 peaks and a tail of 5, first is 46
    // and the copy holds peaks 46 to 50; for the other families it holds 1 to 50.
    const std::int32_t first = tail ? s.record.n - s.record.tail + 1 : 1;
    // The range is half open, so its end is one past the last peak. It is formed by adding 1 to
    // the address of x[n], so x is not indexed beyond n.
    std::vector<double> sorted(&x[first], &x[s.record.n] + 1);
    plot = {{"plotting_positions", b.positions},
            {"record_sorted", sorted},
            {"fitted", b.fitted},
            {"envelope_lower_2.5", b.lower},
            {"envelope_upper_97.5", b.upper}};
  }
  // AIC and BIC are null for the empirical tail even when it is fitted. The log-likelihood comes
  // from a different member for the tail than for the other families. shape_at_bound is true or
  // false only for a fitted GEV and null elsewhere, so null means the question does not arise, not
  // "no".
  json j = {{"family", names.name},
            {"fitted", row.fitted},
            {"parameters", parameters},
            {"standard_errors", errors},
            {"log_likelihood", number_or_null(row.fitted, tail ? row.tail.log_likelihood
                                                               : row.fit.log_likelihood)},
            {"aic", number_or_null(row.fitted && !tail, row.aic)},
            {"bic", number_or_null(row.fitted && !tail, row.bic)},
            {"ks", number_or_null(row.fitted, row.statistics.ks)},
            {"cvm", number_or_null(row.fitted, row.statistics.cvm)},
            {"ad", number_or_null(row.fitted, row.statistics.ad)},
            {"ad_p", number_or_null(tested, b.ad_p)},
            {"bootstrap_samples", b.samples},
            {"shape_at_bound", row.id == family::gev && row.fitted
                                   ? json((row.fit.flags & fit_shape_at_bound) != 0)
                                   : json(nullptr)},
            {"probability_plot", plot}};
  // These three members exist only on the empirical tail's row, so a reader must not expect them
  // on the others.
  if (tail) {
    j["tail_peaks"] = row.tail.k;
    j["mean_excess"] = row.tail.mean_excess;
    j["tie_at_threshold"] = row.tail.tie_at_threshold;
  }
  return j;
}

// Null means that no trend was tested. A result with defined false still writes its numbers, so a
// reader has to check defined before using them.
json trend_json(const std::optional<trend_result>& t) {
  if (!t) return nullptr;
  return {{"kendall_tau", t->kendall_tau}, {"p_value", t->p_value},
          {"sen_slope", t->sen_slope},     {"s", t->s},
          {"variance", t->variance},       {"z", t->z},
          {"defined", t->defined}};
}

// resamples is null unless the run counted what happened to its resample fits; the family's name
// is written either way.
json family_json(const decision_findings& d) {
  json resamples = nullptr;
  if (d.resample_fits) {
    const resample_fit_counts& c = *d.resample_fits;
    resamples = {{"realizations", c.realizations},
                 {"shape_at_bound", c.shape_at_bound},
                 {"unfittable", c.unfittable},
                 {"interval_empty", c.interval_empty},
                 {"not_converged", c.not_converged}};
  }
  return {{"name", row_of(d.model).name}, {"resamples", resamples}};
}

// Joins two separate questions: how many realizations the table needs, from t, and how many inner
// simulations the p05 and p95 need, from p. Only the counts of realizations pass through
// count_json and can become null.
json precision_json(const precision_finding& p, const table_precision& t,
                    const run_record& r) {
  json cells = json::object();
  for (const statistic k : every_statistic)
    cells[statistic_names[k]] = count_json(t.cell_needed[k]);
  return {{"realizations_needed", count_json(t.realizations_needed)},
          {"realizations_needed_by_column", cells},
          {"text", rerun_text(t, r)},
          {"tolerance", t.tolerance},
          {"inner",
           {{"p05_median_relative_half_width", p.p05_half_width},
            {"p95_median_relative_half_width", p.p95_half_width},
            {"p05_simulations_needed", p.p05_needed},
            {"p95_simulations_needed", p.p95_needed}}}};
}

}  // namespace

// The decision statistic's answer: its spread, its 95th percentile over the
// realizations, and each target's share above with the simulation's
// precision, numbers and words.
json decision_json(const decision_answer& a, double scale) {
  // An answer without targets writes an empty list, not null.
  json targets = json::array();
  for (const target_answer& t : a.targets)
    targets.push_back({{"target", t.target},
                       {"realizations_above", t.above.count},
                       {"share", t.above.share},
                       {"lower", t.above.interval.lower},
                       {"upper", t.above.interval.upper},
                       {"text", above_target_text(a.of, t)},
                       {"precision_text",
                        "the simulation's precision: " + share_precision_text(t.above) +
                            " (the exact 95 % interval of the share)"}});
  // The answer's upper_5 goes out as upper_95: the value with 5 % of the realizations above it is
  // the 95th percentile. The median, lower and upper beside it come from the separate spread in
  // a.over.
  return {{"statistic", statistic_keys[a.of]},
          {"name", statistic_names[a.of]},
          {"realizations", a.realizations},
          {"median", a.over.median},
          {"lower", a.over.lower},
          {"upper", a.over.upper},
          {"upper_95", a.upper_5},
          {"upper_95_rank", a.upper_5_rank},
          {"text", sentence(statistic_subject(a.of)) + ": " + answer_spread_text(a)},
          {"upper_95_text", upper_5_text(a)},
          {"targets", targets},
          {"scale", scale}};
}

std::string json_results(const run_setup& setup, const run_record& record,
                         const run_findings& f, const decision_findings& d) {
  // Worked out once and passed to both the table and the precision member, so that the flags, the
  // counts and the tolerance in the two agree.
  const table_precision precision =
      precision_of_table(f.table, f.n_outer, table_tolerance(record));
  // Starts as null and becomes an object at the first assignment by key.
  json doc;
  doc["program"] = "peakrisk";
  doc["version"] = PEAKRISK_VERSION;
  doc["record"] = record_json(setup, record);
  doc["quantile_rule"] = quantile_rule_text;
  doc["decision"] = decision_json(answer_of(f, d, record.decision), record.scale);

  json summary = json::array();
  for (const statistic k : every_statistic) {
    const spread& s = f.summary[k];
    summary.push_back({{"statistic", statistic_names[k]},
                       {"median", s.median},
                       {"lower", s.lower},
                       {"upper", s.upper},
                       {"text", summary_text(f, k)}});
  }
  doc["summary"] = summary;
  doc["table"] = table_json(f, precision);

  json lines = json::array();
  // Line g stands for the quantile (g + 1)/1000: g = 0 is 0.001 and g = 499 is 0.5. The values in
  // a line follow the order of the columns.
  for (std::size_t g = 0; g < f.distribution.size(); ++g)
    lines.push_back({{"q", static_cast<double>(g + 1) / 1000.0},
                     {"values", f.distribution[g].values}});
  doc["percentile_file"] = {{"columns", statistic_names.values}, {"lines", lines}};

  // The levels are written once for the bands and all the curves, so element i of each array
  // belongs to level i. Curves are numbered from 1.
  const auto levels = cdf_levels();
  json curves = json::array();
  for (std::size_t t = 0; t < f.cdf_curves.size(); ++t)
    curves.push_back({{"realization", t + 1}, {"risks", f.cdf_curves[t]}});
  doc["cdf_family"] = {{"levels", levels},
                       {"lower_95", f.cdf_bands.lower_95},
                       {"lower_50", f.cdf_bands.lower_50},
                       {"median", f.cdf_bands.median},
                       {"upper_50", f.cdf_bands.upper_50},
                       {"upper_95", f.cdf_bands.upper_95},
                       {"realizations", curves}};

  doc["dose_risk"] = {{"units", record.units},
                      {"doses", f.doses},
                      {"nominal", f.nominal_risks},
                      {"over_drawn_pairs", spread_json(f.dose_bands)},
                      {"record", f.peaks}};
  doc["importance"] = importance_json(f);
  doc["convergence"] = {{"counts", f.counts},
                        {"p95", spread_json(f.running_p95)},
                        {"mean_risk", spread_json(f.running_mean)}};

  // The four lettered ratios go in first and the worded findings are added under their kind. A
  // kind that repeated a key would replace the earlier entry.
  json ratios = {{"A", f.a}, {"B", f.b}, {"C", f.c}, {"D", f.d}};
  for (const ratio_finding& r : ratio_findings(f))
    ratios[r.kind] = {{"ratio", r.name}, {"value", r.value}, {"text", r.text}};
  doc["ratios"] = ratios;

  json notes = json::array();
  for (const setup_note& n : d.notes)
    notes.push_back({{"kind", n.kind}, {"text", n.text}});
  doc["notes"] = notes;
  doc["targets"] = targets_json(d);
  doc["fit"] = fit_json(d.fit);
  doc["family"] = family_json(d);
  json fits = json::array();
  for (const record_fit_row& row : d.record_fits)
    fits.push_back(record_fit_json(row, setup));
  doc["record_fits"] = fits;
  doc["trend"] = trend_json(d.trend);
  const assumption_figures& a = d.assumptions;
  doc["assumptions"] = {{"negative_slope_share", a.negative_slope_share},
                        {"lowest_concentration", a.lowest_concentration},
                        {"lowest_accepted_concentration", a.lowest_accepted},
                        {"rejected_share", a.rejected_share}};
  doc["precision"] = precision_json(d.precision, precision, record);
  // Unlike trend, which is written as null when there is none, this member is left out altogether
  // unless the run chose its realizations by precision.
  if (record.until_precise) {
    const run_record::precision_run& u = *record.until_precise;
    doc["until_precise"] = {{"tolerance", u.tolerance},
                            {"started", u.started},
                            {"chosen", u.chosen},
                            {"capped", u.capped},
                            {"cap", u.cap},
                            {"text", precise_run_text(u)}};
  }
  // The start and finish are given both as local text and as epoch seconds; the epoch numbers can
  // be compared between machines in different time zones, the text cannot.
  doc["session"] = {{"command_line", record.command_line},
                    {"started", local_time_text(record.start_time)},
                    {"finished", local_time_text(record.finish_time)},
                    {"started_epoch", static_cast<long long>(record.start_time)},
                    {"finished_epoch", static_cast<long long>(record.finish_time)},
                    {"seconds", run_seconds(record)}};
  // A title that is not UTF-8 is written with replacement characters.
  return doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace peakrisk
