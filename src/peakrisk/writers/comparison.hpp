// Runs side by side: two sites, a site before and after a measure that
// lowers its peaks, the same site under two models. From the JSON results
// of each (input/results.hpp reads them), one HTML page and the same as
// JSON.
//
// The page, in this order: the runs named by letter (A, B, ...); the
// decision panel of each; the statistic's distribution over the
// realizations of every run overlaid, with the targets; a sentence for
// each pair of runs whose intervals do not overlap; the headline
// statistics with their intervals in one table, and each target's share
// above; the medians and central 95 % bands of the families of CDFs
// overlaid; and the differences of the record and the set-up, key by key.
// Printed, the title, the panels and the chart fill page 1.
//
// The statistic is the one given, else the first run's decision statistic.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "peakrisk/run/results.hpp"
#include "peakrisk/run/statistics.hpp"

namespace peakrisk {

// A key of the set-up whose values differ between the runs: each run's
// value as shown, "(none)" where a run has no such key.
struct setup_difference {
  std::string key;
  std::vector<std::string> values;
};

// The keys whose values differ, in the order they first appear, and how
// many agree.
std::vector<setup_difference> setup_differences(const std::vector<compared_run>& runs,
                                                std::size_t* agreeing = nullptr);

// The sentences of the pairs of runs whose 95 % intervals of a headline
// statistic (over the uncertainty), or whose shares above a common target
// (the simulation's precision), do not overlap.
std::vector<std::string> separated_texts(const std::vector<compared_run>& runs,
                                         statistic k);

// The letter by which the comparison names the i-th run: "A", "B", ...
// "Z", then "run 27".
std::string run_label(std::size_t i);

// At least one run.
std::string comparison_html(const std::vector<compared_run>& runs,
                            std::optional<statistic> k = std::nullopt);
std::string comparison_json(const std::vector<compared_run>& runs,
                            std::optional<statistic> k = std::nullopt);

}  // namespace peakrisk
