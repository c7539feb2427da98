#include <nlohmann/json.hpp>
#include <string>

#include "peakrisk/writers/findings_text.hpp"
#include "peakrisk/writers/further_files.hpp"

namespace peakrisk {

namespace {

using json = nlohmann::ordered_json;

json spread_json(const spread_series& s) {
  return {{"lower", s.lower}, {"median", s.median}, {"upper", s.upper}};
}

json record_json(const run_setup& s, const run_record& r) {
  const peak_record& p = s.record;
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
  json further = json::object();
  for (const auto& [key, name] : r.further) further[key] = name;
  json site = nullptr;
  if (r.site)
    site = {{"text", r.site_text},
            {"peaks_in_order", r.peaks_in_order},
            {"years", r.years.empty() ? json(nullptr) : json(r.years)}};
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
          {"further_outputs", further}};
}

json table_json(const run_findings& f) {
  json rows = json::array(), cells = json::array(), more = json::array();
  for (std::size_t i = 0; i < f.table.size(); ++i) {
    rows.push_back(static_cast<double>(i + 1) / 40.0);
    json row = json::array();
    bool flagged = false;
    for (const table_cell& c : f.table[i]) {
      row.push_back({{"value", c.value},
                     {"lower", c.lower},
                     {"upper", c.upper},
                     {"flagged", c.flagged}});
      flagged = flagged || c.flagged;
    }
    cells.push_back(row);
    if (flagged) more.push_back(i + 1);
  }
  return {{"columns", statistic_names.values},
          {"rows", rows},
          {"cells", cells},
          {"column_mean", f.column_mean.values},
          {"interval_rule", interval_rule_text},
          {"rows_needing_more_realizations", more}};
}

json importance_json(const run_findings& f) {
  json statistics = json::array();
  for (const statistic k : every_statistic) {
    const rank_importance& imp = f.importance[k];
    json inputs = json::array();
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
  return {{"method",
           "Spearman rank correlation (mid-ranks for ties) over the realizations, "
           "95 % interval by Fisher's z with variance 1.06/(M - 3); partial rank "
           "correlation given the other four inputs"},
          {"inputs", input_names},
          {"statistics", statistics}};
}

}  // namespace

std::string json_results(const run_setup& setup, const run_record& record,
                         const run_findings& f) {
  json doc;
  doc["program"] = "peakrisk";
  doc["version"] = PEAKRISK_VERSION;
  doc["record"] = record_json(setup, record);
  doc["quantile_rule"] = quantile_rule_text;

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
  doc["table"] = table_json(f);

  json lines = json::array();
  for (std::size_t g = 0; g < f.distribution.size(); ++g)
    lines.push_back({{"q", static_cast<double>(g + 1) / 1000.0},
                     {"values", f.distribution[g].values}});
  doc["percentile_file"] = {{"columns", statistic_names.values}, {"lines", lines}};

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

  json ratios = {{"A", f.a}, {"B", f.b}, {"C", f.c}, {"D", f.d}};
  for (const ratio_finding& r : ratio_findings(f))
    ratios[r.kind] = {{"ratio", r.name}, {"value", r.value}, {"text", r.text}};
  doc["ratios"] = ratios;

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
