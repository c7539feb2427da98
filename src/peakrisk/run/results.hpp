// A finished run's results as a comparison of runs takes them: what its
// JSON results hold of its answer, its headline statistics, the
// distributions it drew and its set-up. The reader of the JSON results
// (input/results.hpp) makes it; the comparison's writers
// (writers/comparison.hpp) set several side by side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/statistics.hpp"

namespace peakrisk {

// One entry of a run's set-up, key by key: its place in the JSON results'
// record ("items.slope", "units"), the value as the comparison shows it,
// and the whole value, by which two runs agree or differ.
struct setup_entry {
  std::string key;
  std::string shown;
  std::string value;
};

struct compared_run {
  std::string name;  // how the comparison names the run: its file's name
  std::string title;
  std::string version;
  std::string units;
  statistic decision = statistic::p95;  // the run's own decision statistic
  std::int32_t realizations = 0;        // run: a precision run's chosen count
  std::int32_t simulations = 0;
  double scale = 1.0;                     // every peak multiplied by it before the run
  std::string family = "empirical-tail";  // of the years
  std::vector<double> targets;
  per_statistic<spread> summary;
  per_statistic<double>
      upper_5;  // each statistic's 95th percentile over the realizations
  std::int64_t upper_5_rank = 0;
  std::vector<per_statistic<exceedance>> above;  // per target, each statistic
  // The percentile file's 999 lines: each statistic's quantile over the
  // realizations at g/1000, line g at [g - 1].
  std::vector<per_statistic<double>> distribution;
  // The family of CDFs: its levels, and at each the median and the central
  // 95 % of the realizations' curves.
  std::vector<double> cdf_levels;
  spread_series cdf;
  std::vector<setup_entry> setup;  // in the order of the results
};

// The answer of a compared run for the statistic k.
decision_answer answer_of(const compared_run& run, statistic k);

}  // namespace peakrisk
