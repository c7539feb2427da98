// The further outputs, which options of the command line ask for besides the
// three files of the input: the HTML report (html_report.hpp), the JSON
// results (json_report.hpp) and the realizations file (below).
//
// They describe the realizations one by one, so the nested loop keeps a
// realization log for them, and only for them: a run that asks for none
// keeps nothing and does no further work. None of them changes a byte of
// the three files or of the console.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "peakrisk/driver/command_line.hpp"
#include "peakrisk/driver/findings.hpp"
#include "peakrisk/driver/run_record.hpp"
#include "peakrisk/driver/run_state.hpp"
#include "peakrisk/driver/simulation.hpp"
#include "peakrisk/numeric/owned.hpp"

namespace peakrisk {

// The arrays of a realization log over n_outer realizations, with the
// further percentiles at cdf_levels() when with_grid (the HTML report and the
// JSON results draw on them; the realizations file does not).
struct realization_store {
  realization_store(std::int32_t n_outer, bool with_grid);
  realization_store(const realization_store&) = delete;  // log points into it
  realization_store& operator=(const realization_store&) = delete;
  std::array<double, n_cdf_levels> levels;
  owned_dvector slope, intercept, resample_mean, resample_scale, resample_max;
  owned_dmatrix statistics, grid;
  realization_log log;
};

// The bytes of a realization_store over n_outer realizations.
std::uint64_t realization_store_bytes(std::int32_t n_outer, bool with_grid);

// Whether the run asks for any further output, and whether for one that
// needs the grid of percentiles.
bool wants_further_outputs(const run_state_t& state);
bool wants_percentile_grid(const run_state_t& state);

// Writes each further output that state has open, after the report (so that
// the finish time is set), from the store the loop filled and the row-sorted
// percentile matrix. The files are left open.
void write_further_outputs(const run_state_t& state, const run_invocation& invocation,
                           const realization_store& store, dmat sorted_pct);

// The realizations file: a header line, then line j for realization j:
// index, drawn slope, drawn intercept, resample mean, resample tail scale,
// resample maximum, the five percentiles and the mean risk, separated by
// commas, each number in its shortest exact form.
void write_realizations_file(std::FILE* out, const realization_log& log,
                             std::int32_t n_outer);

}  // namespace peakrisk
