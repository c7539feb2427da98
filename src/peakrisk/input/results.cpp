#include "peakrisk/input/results.hpp"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "peakrisk/analysis/order_statistics.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

using json = nlohmann::ordered_json;

// Members of the record that the comparison leaves out of its differences:
// those that repeat another (the title, the probit line, the interval, the
// total), the names of the outputs, the command, the site file's whole
// text and its peaks in the file's order (the sorted peaks are compared).
bool left_out(const std::string& key) {
  static const char* const keys[] = {"items.title",
                                     "items.dose_risk_file",
                                     "items.percentile_file",
                                     "items.report_file",
                                     "probit",
                                     "allowed_interval",
                                     "total_simulations",
                                     "seed.report_seed",
                                     "repeat",
                                     "further_outputs",
                                     "site_file.text",
                                     "site_file.peaks_in_order"};
  for (const char* k : keys)
    if (key == k || key.starts_with(std::string(k) + ".")) return true;
  return false;
}

// A value as the comparison shows it: numbers in their shortest exact form,
// a long list of numbers by its count and range.
std::string shown(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) {
    // Six significant digits where the exact form is long (a mean).
    const double x = v.get<double>();
    const std::string exact = shortest_text(x);
    if (exact.size() <= 10 || v.is_number_integer()) return exact;
    return shortest_text(
        std::strtod(rounded_text(x, 5, false, rounding::nearest).c_str(), nullptr));
  }
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_null()) return "(none)";
  if (v.is_array()) {
    const bool numbers =
        std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); });
    if (numbers && v.size() > 6) {
      std::vector<double> x;
      for (const json& e : v) x.push_back(e.get<double>());
      const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
      return std::to_string(x.size()) + " values from " + shortest_text(*lo) + " to " +
             shortest_text(*hi);
    }
    std::string text;
    for (const json& e : v) text += (text.empty() ? "" : ", ") + shown(e);
    return text.empty() ? "(none)" : text;
  }
  return v.dump();
}

void flatten(const json& v, const std::string& key, std::vector<setup_entry>* out) {
  if (left_out(key)) return;
  if (v.is_object()) {
    for (const auto& [k, e] : v.items()) flatten(e, key.empty() ? k : key + "." + k, out);
    return;
  }
  out->push_back({key, shown(v), v.dump()});
}

spread spread_json(const json& v) {
  return {v.at("median").get<double>(), v.at("lower").get<double>(),
          v.at("upper").get<double>()};
}

// The rest of a compared run from a document that names peakrisk; a
// member that is missing or of another type throws.
compared_run run_of(const json& doc, const std::string& name) {
  compared_run r;
  r.name = name;
  r.version = doc.at("version").get<std::string>();
  const json& record = doc.at("record");
  r.title = record.at("title").get<std::string>();
  r.units = record.at("units").get<std::string>();
  r.realizations = record.at("items").at("outer_realizations").get<std::int32_t>();
  r.simulations = record.at("items").at("inner_simulations").get<std::int32_t>();
  // Results from before the scale and the decision statistic: 1 and p95.
  r.scale = record.value("scale", 1.0);
  if (doc.contains("decision"))
    if (const auto k =
            statistic_of_key(doc.at("decision").at("statistic").get<std::string>()))
      r.decision = *k;
  const json& summary = doc.at("summary");
  const json& cells = doc.at("table").at("cells");
  if (summary.size() != n_statistics || cells.size() != n_table_rows)
    throw std::runtime_error("its summary or table has not the length of peakrisk's");
  for (const statistic k : every_statistic) {
    const auto i = static_cast<std::size_t>(row_of(k) - 1);
    r.summary[k] = spread_json(summary.at(i));
    r.upper_5[k] = cells.at(37).at(i).at("value").get<double>();
  }
  r.upper_5_rank = quantile_rank(r.realizations, {38, 40});
  for (const json& t : doc.at("targets")) {
    r.targets.push_back(t.at("target").get<double>());
    per_statistic<exceedance>& above = r.above.emplace_back();
    for (const statistic k : every_statistic) {
      const json& s = t.at("statistics").at(static_cast<std::size_t>(row_of(k) - 1));
      exceedance& e = above[k];
      e.count = s.at("realizations_above").get<std::int64_t>();
      e.share = s.at("share").get<double>();
      e.interval = {s.at("lower").get<double>(), s.at("upper").get<double>()};
    }
  }
  for (const json& line : doc.at("percentile_file").at("lines")) {
    per_statistic<double>& values = r.distribution.emplace_back();
    for (const statistic k : every_statistic)
      values[k] =
          line.at("values").at(static_cast<std::size_t>(row_of(k) - 1)).get<double>();
  }
  if (r.distribution.size() != n_percentile_lines)
    throw std::runtime_error("its percentile file has not 999 lines");
  const json& family = doc.at("cdf_family");
  r.cdf_levels = family.at("levels").get<std::vector<double>>();
  r.cdf = {family.at("lower_95").get<std::vector<double>>(),
           family.at("median").get<std::vector<double>>(),
           family.at("upper_95").get<std::vector<double>>()};

  // The set-up key by key: the record's members, then what the run was
  // asked to find.
  flatten(record, "", &r.setup);
  r.setup.push_back({"version", r.version, json(r.version).dump()});
  // The family of the years; results from before the families drew them
  // from the record with its exponential tail.
  const std::string drawn_from = doc.contains("family")
                                     ? doc.at("family").at("name").get<std::string>()
                                     : std::string("empirical-tail");
  r.family = drawn_from;
  r.setup.push_back({"family", drawn_from, drawn_from});
  r.setup.push_back(
      {"decision statistic", statistic_keys[r.decision], statistic_keys[r.decision]});
  const json targets(r.targets);
  r.setup.push_back({"targets", shown(targets), targets.dump()});
  if (doc.contains("until_precise")) {
    const json& u = doc.at("until_precise");
    r.setup.push_back(
        {"until_precise.tolerance", shown(u.at("tolerance")), u.at("tolerance").dump()});
  }
  return r;
}

// nlohmann's message without its "[json.exception...] " head.
std::string reason(const std::exception& e) {
  std::string text = e.what();
  if (text.starts_with("[json.exception")) text.erase(0, text.find("] ") + 2);
  return text;
}

}  // namespace

outcome<compared_run> read_results(const std::string& text, const std::string& name) {
  const std::string refused = name + " is not the JSON results of a peakrisk run: ";
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return failure{refused + "it is not JSON"};
  if (!doc.is_object() || !doc.contains("program") || doc["program"] != "peakrisk" ||
      !doc.contains("version") || !doc["version"].is_string())
    return failure{refused + "it does not name peakrisk and its version as its program"};
  try {
    return run_of(doc, name);
  } catch (const std::exception& e) {
    return failure{refused + reason(e)};
  }
}

}  // namespace peakrisk
