/*
 * Builds a comma-separated text with a header and one line for each outer realization, read from
 * the realization log. The header and the lines are made by separate loops that must add the same
 * columns in the same order. The log's per-realization arrays are read from index 1, while target
 * and parameter names are read from 0.
 */
#include "peakrisk/writers/format.hpp"
#include "peakrisk/writers/further_files.hpp"

namespace peakrisk {

namespace {

// "above_1e-04": the target in its shortest exponent form.
std::string target_column(double target) {
  return "above_" + shortest_exponent_text(target);
}

// What the rules did to a resample's fit, in words (run/family_years.hpp).
const char* fit_rule_text(std::uint32_t flags) {
  // The first match wins, so a resample flagged both unfittable and at its bound is reported as
  // unfittable.
  if ((flags & fit_unfittable) != 0) return "not fittable: the record's fit";
  if ((flags & fit_interval_empty) != 0)
    return "no probability in the interval: the record's fit";
  if ((flags & fit_shape_at_bound) != 0) return "shape held at its bound";
  if ((flags & fit_not_converged) != 0) return "not converged: the best point found";
  return "fitted";
}

}  // namespace

std::string realizations_file(const realization_log& log, std::int32_t n_outer,
                              std::int32_t n_inner, family model,
                              const std::vector<std::uint32_t>& fit_flags) {
  const family_row& row = row_of(model);
  // From here the name hides the type family.
  const bool family = log.n_parameters > 0;
  std::string t =
      "index,slope,intercept,resample_mean,resample_tail_scale,resample_max,"
      "p05,p25,p50,p75,p95,mean_risk";
  for (std::int32_t r = 0; r < log.n_targets; ++r)
    t += "," + target_column(log.targets[r]);
  // A family run's fit of each resample, after the default's columns.
  if (family) {
    for (std::int32_t p = 0; p < log.n_parameters; ++p)
      t += std::string(",fit_") + row.parameters[p];
    t += ",fit_rule";
  }
  t += '\n';
  for (std::int32_t j = 1; j <= n_outer; ++j) {
    t += std::to_string(j);
    for (dvec v : {log.slope, log.intercept, log.resample_mean, log.resample_scale,
                   log.resample_max})
      t += "," + shortest_text(v[j]);
    for (const statistic k : every_statistic)
      t += "," + shortest_text(log.statistics[row_of(k)][j]);
    // The cast keeps the division from being done in integers: 25 of 1000 simulations give 0.025,
    // not 0.
    for (std::int32_t r = 1; r <= log.n_targets; ++r)
      t += "," + shortest_text(static_cast<double>(log.above[r][j]) / n_inner);
    if (family) {
      for (std::int32_t p = 1; p <= log.n_parameters; ++p)
        t += "," + shortest_text(log.parameters[p][j]);
      // Flags are indexed by realization, like the log. A missing entry counts as 0, which reads
      // "fitted".
      const auto at = static_cast<std::size_t>(j);
      t += ",";
      t += fit_rule_text(at < fit_flags.size() ? fit_flags[at] : 0u);
    }
    t += '\n';
  }
  return t;
}

}  // namespace peakrisk
