// Whether the record fits, and whether it is steady: the record fitted by
// every family, with the statistics that can fail, and its trend over the
// years. Computed for the HTML report and the JSON results only, never for
// the three files, each from generators of its own (families/goodness.hpp:
// bootstrap_seed of the run's seed and the family), so that nothing the run
// draws moves.
//
// For each parametric family: the maximum-likelihood estimates with their
// standard errors from the observed information, the log-likelihood, AIC and
// BIC, the Kolmogorov-Smirnov, Cramer-von Mises and Anderson-Darling
// statistics at the estimates, and the Anderson-Darling p-value of the
// parametric bootstrap (record_fit_samples samples from the fit, each
// refitted), whose order statistics give the probability plot's 95 %
// envelope. For empirical-tail the statistics that apply (families/
// empirical_tail.hpp): its k largest peaks against the exponential tail.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "peakrisk/analysis/trend.hpp"
#include "peakrisk/families/empirical_tail.hpp"
#include "peakrisk/families/family.hpp"
#include "peakrisk/families/goodness.hpp"
#include "peakrisk/run/setup.hpp"

namespace peakrisk {

inline constexpr std::int32_t record_fit_samples = 999;

struct record_fit_row {
  family id = family::empirical_tail;
  bool fitted = false;  // false: the record cannot be fitted by it (no numbers)
  family_fit fit;       // a parametric family's
  fit_errors errors;
  double aic = 0.0, bic = 0.0;  // a parametric family's
  tail_fit tail;                // empirical-tail's
  fit_statistics statistics;
  bootstrap_result bootstrap;  // ad_p and the plot's envelope
};

// Every family in the table's order (families/fit.hpp), from the run's
// seed: each family's generator its own, so that the values are the same
// wherever and whenever the table is made (a run with workers makes it
// beside the loop, engine/course.cpp).
std::vector<record_fit_row> fit_record_families(const run_setup& setup,
                                                std::uint64_t run_seed);

// The parametric family with the smallest AIC; none when none was fitted.
std::optional<family> best_by_aic(const std::vector<record_fit_row>& rows);

// The levels below which a note is due: an AIC more than aic_margin above
// the best family's, an Anderson-Darling p below ad_level, a trend's p below
// trend_level, a tail over more than a third of the record.
inline constexpr double aic_margin = 2.0;
inline constexpr double ad_level = 0.05;
inline constexpr double trend_level = 0.05;

// The Mann-Kendall test and Sen's slope of the peaks against their years
// (in the file's order); none without years.
std::optional<trend_result> record_trend(const std::vector<std::int32_t>& years,
                                         const std::vector<double>& peaks);

}  // namespace peakrisk
