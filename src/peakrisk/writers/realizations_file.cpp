/*
 * Writes the run's log as comma-separated text: a header, then one line for each outer
 * realization. Header and rows are built separately, so a column added to one must be added to the
 * other at the same place.
 */
#include "peakrisk/writers/format.hpp"
#include "peakrisk/writers/further_files.hpp"

namespace peakrisk {

namespace {

// "above_1e-04": the target in its shortest exponent form.
std::string target_column(double target) {
  return "above_" + shortest_exponent_text(target);
}

}  // namespace

std::string realizations_file(const realization_log& log, std::int32_t n_outer,
                              std::int32_t n_inner) {
  std::string t =
      "index,slope,intercept,resample_mean,resample_tail_scale,resample_max,"
      "p05,p25,p50,p75,p95,mean_risk";
  for (std::int32_t r = 0; r < log.n_targets; ++r)
    t += "," + target_column(log.targets[r]);
  t += '\n';
  for (std::int32_t j = 1; j <= n_outer; ++j) {
    t += std::to_string(j);
    for (dvec v : {log.slope, log.intercept, log.resample_mean, log.resample_scale,
                   log.resample_max})
      t += "," + shortest_text(v[j]);
    for (const statistic k : every_statistic)
      t += "," + shortest_text(log.statistics[row_of(k)][j]);
    // The header reads targets from index 0, but above starts at 1. Dividing as double turns 25 of
    // 1000 into 0.025.
    for (std::int32_t r = 1; r <= log.n_targets; ++r)
      t += "," + shortest_text(static_cast<double>(log.above[r][j]) / n_inner);
    t += '\n';
  }
  return t;
}

}  // namespace peakrisk
