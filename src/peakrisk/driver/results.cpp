/*
 * Holds the per-realization arrays for the optional outputs and writes those outputs once the run
 * is over. The store owns the memory, while its log is a set of plain pointers into it that the
 * writers read. The realizations file comes straight from the log; the HTML and JSON outputs share
 * one set of findings drawn from the log and the sorted percentile matrix.
 */
#include "peakrisk/driver/results.hpp"

#include "peakrisk/driver/format.hpp"
#include "peakrisk/driver/html_report.hpp"
#include "peakrisk/driver/json_report.hpp"
#include "peakrisk/driver/output.hpp"

namespace peakrisk {

// Members are initialized in declaration order, and log is declared last, so the arrays exist
// before their addresses are taken. The log is valid only as long as this store lives.
realization_store::realization_store(std::int32_t n_outer, bool with_grid)
    : levels(cdf_levels()),
      slope(1, n_outer),
      intercept(1, n_outer),
      resample_mean(1, n_outer),
      resample_scale(1, n_outer),
      resample_max(1, n_outer),
      statistics(1, n_statistics, 1, n_outer),
      // Without the grid, a one-cell placeholder that n_grid = 0 leaves unread.
      grid(1, with_grid ? n_cdf_levels : 1, 1, with_grid ? n_outer : 1),
      log{slope.get(),
          intercept.get(),
          resample_mean.get(),
          resample_scale.get(),
          resample_max.get(),
          statistics.get(),
          with_grid ? n_cdf_levels : 0,
          levels.data(),
          grid.get()} {}

std::uint64_t realization_store_bytes(std::int32_t n_outer, bool with_grid) {
  // Five inputs, the statistics and the grid, one double each per realization.
  const std::uint64_t per = 5 + n_statistics + (with_grid ? n_cdf_levels : 0);
  // Widening n_outer first keeps the addition and the product in 64 bits. With six statistics, no
  // grid and 1000 realizations this is 11 * 8 * 1001 = 88088 bytes.
  return per * sizeof(double) * (static_cast<std::uint64_t>(n_outer) + 1);
}

// Tests the open files, not the names, so the answer is right only after set_up_run has opened
// them.
bool wants_further_outputs(const run_state_t& state) {
  return wants_percentile_grid(state) || state.realizations.file != nullptr;
}

bool wants_percentile_grid(const run_state_t& state) {
  return state.html.file != nullptr || state.json.file != nullptr;
}

void write_realizations_file(std::FILE* out, const realization_log& log,
                             std::int32_t n_outer) {
  std::fputs(
      "index,slope,intercept,resample_mean,resample_tail_scale,resample_max,"
      "p05,p25,p50,p75,p95,mean_risk\n",
      out);
  for (std::int32_t j = 1; j <= n_outer; ++j) {
    std::string line = std::to_string(j);
    // Column j of the log belongs to realization j in each array. The row-sorted matrix would not
    // do here, since sorting each row separately breaks that link.
    for (dvec v : {log.slope, log.intercept, log.resample_mean, log.resample_scale,
                   log.resample_max})
      line += "," + shortest_text(v[j]);
    for (std::int32_t k = 1; k <= n_statistics; ++k)
      line += "," + shortest_text(log.statistics[k][j]);
    line += '\n';
    std::fputs(line.c_str(), out);
  }
}

void write_further_outputs(const run_state_t& state, const run_invocation& invocation,
                           const realization_store& store, dmat sorted_pct) {
  const std::int32_t n_outer = state.setup.n_outer;
  if (state.realizations.file != nullptr) {
    write_realizations_file(state.realizations.file, store.log, n_outer);
    check_written(state.realizations.file, state.realizations.what,
                  state.realizations.name);
  }
  // The findings are worked out only when at least one of their two readers is open.
  if (state.html.file == nullptr && state.json.file == nullptr) return;
  const run_findings findings = find_results(state, store.log, sorted_pct);
  if (state.html.file != nullptr) {
    write_html_report(state.html.file, state, invocation, findings);
    check_written(state.html.file, state.html.what, state.html.name);
  }
  if (state.json.file != nullptr) {
    write_json_report(state.json.file, state, invocation, findings);
    check_written(state.json.file, state.json.what, state.json.name);
  }
}

}  // namespace peakrisk
