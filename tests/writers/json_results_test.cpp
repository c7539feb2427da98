// The JSON results' members, in their order, pinned: a reader may rely on
// them, and a new member is added to this list on purpose. Every member of
// a run with targets and a precision, a site file's record among them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "peakrisk/engine.hpp"
#include "support/process.hpp"

namespace {

using json = nlohmann::ordered_json;

// The order of the result is the order in the JSON text, because ordered_json keeps members as
// they were parsed. With plain nlohmann::json they would come sorted by name, and the checks below
// could no longer see a member that moved.
std::vector<std::string> keys_of(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(JsonResults, MembersInTheirOrder) {
  const std::string site = peakrisk_test::read_file(std::string(PEAKRISK_SOURCE_DIR) +
                                                    "/examples/riverside.toml");
  peakrisk::run_request q;
  q.input_text = site;
  q.input_name = "riverside.toml";
  q.seed_time = 5;
  q.targets = {1e-3};
  q.until_precise = 0.5;
  const peakrisk::run_result r = peakrisk::run(q);
  // A failed run ends the test here, since the next step indexes the run's files and parses one of
  // them.
  ASSERT_EQ(r.status, 0) << r.diagnostics;
  // The JSON is found by its position among the run's files, so an output inserted before it means
  // changing this index.
  const json doc = json::parse(r.files[4].bytes);
  using names = std::vector<std::string>;
  // Comparing whole vectors checks names, count and order at once: a member added, dropped,
  // renamed or moved fails.
  EXPECT_EQ(keys_of(doc),
            (names{"program",    "version",       "record",     "quantile_rule",
                   "decision",   "summary",       "table",      "percentile_file",
                   "cdf_family", "dose_risk",     "importance", "convergence",
                   "ratios",     "notes",         "targets",    "fit",
                   "family",     "record_fits",   "trend",      "assumptions",
                   "precision",  "until_precise", "session"}));
  // Each row pairs a top-level member that is an object with its own keys in order. The fits of
  // record_fits and the entries of the decision's targets lie deeper and are checked one by one
  // further down.
  const struct {
    const char* member;
    names keys;
  } objects[] = {
      {"record",
       {"title", "input_file", "form", "units", "peaks", "tail_peaks", "items",
        "site_file", "probit", "record_mean", "record_variance", "allowed_interval",
        "total_simulations", "seed", "repeat", "further_outputs", "scale", "scenario"}},
      {"decision",
       {"statistic", "name", "realizations", "median", "lower", "upper", "upper_95",
        "upper_95_rank", "text", "upper_95_text", "targets", "scale"}},
      {"table",
       {"columns", "rows", "cells", "column_mean", "interval_rule",
        "rows_needing_more_realizations", "tolerance"}},
      {"percentile_file", {"columns", "lines"}},
      {"cdf_family",
       {"levels", "lower_95", "lower_50", "median", "upper_50", "upper_95",
        "realizations"}},
      {"dose_risk", {"units", "doses", "nominal", "over_drawn_pairs", "record"}},
      {"importance", {"method", "inputs", "statistics"}},
      {"convergence", {"counts", "p95", "mean_risk"}},
      {"ratios", {"A", "B", "C", "D", "variability", "uncertainty", "both"}},
      {"fit",
       {"levels", "fitted", "resamples_lower_2.5", "resamples_upper_97.5",
        "plotting_positions", "record_sorted", "fitted_at_positions", "threshold",
        "scale", "threshold_over_resamples", "scale_over_resamples"}},
      {"family", {"name", "resamples"}},
      {"trend", {"kendall_tau", "p_value", "sen_slope", "s", "variance", "z", "defined"}},
      {"assumptions",
       {"negative_slope_share", "lowest_concentration", "lowest_accepted_concentration",
        "rejected_share"}},
      {"precision",
       {"realizations_needed", "realizations_needed_by_column", "text", "tolerance",
        "inner"}},
      {"session",
       {"command_line", "started", "finished", "started_epoch", "finished_epoch",
        "seconds"}},
  };
  // doc is const, so indexing it inserts nothing and needs the member to be present: a renamed
  // top-level member has to change both in the list above and in its row here.
  for (const auto& o : objects) EXPECT_EQ(keys_of(doc[o.member]), o.keys) << o.member;
  const names fit_keys = {"family",
                          "fitted",
                          "parameters",
                          "standard_errors",
                          "log_likelihood",
                          "aic",
                          "bic",
                          "ks",
                          "cvm",
                          "ad",
                          "ad_p",
                          "bootstrap_samples",
                          "shape_at_bound",
                          "probability_plot"};
  // The first fit carries the 14 shared members and then three of its own, 17 in all. They are
  // appended, so a new shared member goes into fit_keys and keeps its place before these three.
  names tail_keys = fit_keys;
  tail_keys.insert(tail_keys.end(), {"tail_peaks", "mean_excess", "tie_at_threshold"});
  // The size is asserted, not just expected, because entries 0 to 4 are indexed below.
  ASSERT_EQ(doc["record_fits"].size(), 5u);
  EXPECT_EQ(keys_of(doc["record_fits"][0]), tail_keys);
  // Entries 1 to 4 must match the shared list exactly, so one of the first fit's extra members
  // turning up in them fails too.
  for (std::size_t k = 1; k < 5; ++k) EXPECT_EQ(keys_of(doc["record_fits"][k]), fit_keys);
  // Like the check of entry 0, this depends on the order of the fits: the last one is the fit with
  // these three parameters.
  EXPECT_EQ(keys_of(doc["record_fits"][4]["parameters"]),
            (names{"location", "scale", "shape"}));
  EXPECT_EQ(keys_of(doc["record_fits"][1]["probability_plot"]),
            (names{"plotting_positions", "record_sorted", "fitted", "envelope_lower_2.5",
                   "envelope_upper_97.5"}));
  // The request gave one target, 1e-3, so entry 0 is the one to look at.
  EXPECT_EQ(keys_of(doc["decision"]["targets"][0]),
            (names{"target", "realizations_above", "share", "lower", "upper", "text",
                   "precision_text"}));
}

}  // namespace
