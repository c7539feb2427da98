#include "peakrisk/run/loop.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/hand_off.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

std::uint64_t loop_bytes(std::int32_t n_outer, std::int32_t n_inner, std::int32_t n_peaks,
                         std::int32_t workers) {
  const std::uint64_t outer = static_cast<std::uint64_t>(n_outer) + 1;
  const std::uint64_t inner = static_cast<std::uint64_t>(n_inner) + 1;
  const std::uint64_t w = workers > 0 ? std::min(workers, n_outer) : 0;
  // As run_parallel allocates: a slot holds a resample and the table values
  // of one realization, and every finisher (the drawing thread too) has its
  // risks and select_ranks' two buffers, which hold up to 3/4 as many each.
  const std::uint64_t slots = w > 0 ? std::min<std::uint64_t>(2 * w + 2, outer - 1) : 1;
  const std::uint64_t slot = sizeof(double) * (static_cast<std::uint64_t>(n_peaks) + 1) +
                             sizeof(std::int32_t) * inner;
  return sizeof(double) * (n_statistics + 1) * outer + slots * slot +
         (w + 1) * 5 * sizeof(double) * inner / 2;
}

step_result draw_realization(const run_setup& setup, std::int32_t j,
                             realization_draw& draw, generator& g, realization_log* log,
                             const loop_hooks& hooks) {
  if (hooks.stop != nullptr && hooks.stop->load(std::memory_order_relaxed))
    return failure{"stopped at realization " + std::to_string(j) + " of " +
                       std::to_string(setup.n_outer),
                   130};
  if (step_result f = draw_inputs(setup, j, draw, g, log)) return f;
  if (hooks.drawn) hooks.drawn(j);
  return draw_values(setup, j, draw, g);
}

step_result run_realizations(const run_setup& setup, std::int32_t first,
                             std::int32_t last, dmat pct, generator& g,
                             const loop_options& options, const loop_hooks& hooks) {
  const outcome<lane_path> lanes = finishing_lanes(options.lanes);
  if (!lanes) return lanes.error();
  finish_plan plan = make_plan(setup, pct, options.full_sort, *lanes, options.log);
  plan.fit_flags = options.fit_flags;
  if (options.workers > 0) {
    if (step_result f = run_parallel(setup, plan, first, last, options.workers, g,
                                     options.log, hooks))
      return f;
  } else {
    realization_draw draw(setup.record.n, setup.n_inner);
    const owned_dvector risks(1, setup.n_inner);
    std::vector<double> found;
    for (std::int32_t j = first; j <= last; ++j) {
      if (step_result f = draw_realization(setup, j, draw, g, options.log, hooks))
        return f;
      finish_realization(draw, risks.get(), plan, j, found);
    }
  }
  if (options.log != nullptr)
    for (std::int32_t k = 1; k <= n_statistics; ++k)
      for (std::int32_t j = first; j <= last; ++j)
        options.log->statistics[k][j] = pct[k][j];
  return std::nullopt;
}

namespace {

// The row-sorted copy of columns 1..m of a percentile matrix.
owned_dmatrix sorted_copy(dmat columns, std::int32_t m) {
  owned_dmatrix sorted(1, n_statistics, 1, m);
  for (std::int32_t k = 1; k <= n_statistics; ++k)
    for (std::int32_t j = 1; j <= m; ++j) sorted[k][j] = columns[k][j];
  sort_rows(sorted.get(), n_statistics, m);
  return sorted;
}

}  // namespace

std::uint64_t held_bytes(std::int32_t n_outer, const log_contents* contents) {
  // The sorted copy of the matrix (whose unsorted columns loop_bytes counts).
  const std::uint64_t matrix =
      sizeof(double) * (n_statistics + 1) * (static_cast<std::uint64_t>(n_outer) + 1);
  return matrix + (contents != nullptr ? realization_store_bytes(n_outer, *contents) : 0);
}

outcome<loop_run> run_loop(const run_setup& setup, generator& g, loop_options options,
                           const loop_hooks& hooks, const log_contents* contents,
                           const std::optional<precision_goal>& goal) {
  std::int32_t m = setup.n_outer;
  loop_run run;
  run.result.recorded_seed = g.state;
  owned_dmatrix columns(1, n_statistics, 1, m);
  if (contents != nullptr) run.store = std::make_unique<realization_store>(m, *contents);
  options.log = run.store ? &run.store->log : nullptr;
  std::vector<std::uint32_t>& flags = run.result.fit_flags;
  if (family_run(setup)) {
    flags.assign(static_cast<std::size_t>(m) + 1, 0u);
    options.fit_flags = flags.data();
  }
  if (step_result f = run_realizations(setup, 1, m, columns.get(), g, options, hooks))
    return *f;
  auto note = [&](const std::string& line) {
    if (hooks.note) hooks.note(line);
  };
  if (goal) {
    const double tol = goal->tolerance;
    const std::int32_t cap = std::max(goal->cap, m);
    precision_run precise{tol, m, m, false, cap};
    for (;;) {
      const owned_dmatrix sorted = sorted_copy(columns.get(), m);
      const auto table = table_of(sorted.get(), m);
      if (table_precise(table, tol)) break;
      if (m >= cap) {
        precise.capped = true;
        note("the precision " + shortest_text(tol) + " is not reached with " +
             std::to_string(m) + " realizations, the most " + goal->cap_by + " allows");
        break;
      }
      const std::int64_t need = realizations_for_table(table, m, tol);
      const std::int32_t next = static_cast<std::int32_t>(
          std::min<std::int64_t>(cap, std::max<std::int64_t>(need, m + 1)));
      note("precision " + shortest_text(tol) + ": " + std::to_string(m) +
           " realizations run, the table asks for about " +
           (need < std::numeric_limits<std::int32_t>::max()
                ? std::to_string(need)
                : "more than " +
                      std::to_string(std::numeric_limits<std::int32_t>::max())) +
           "; drawing on to " + std::to_string(next));
      owned_dmatrix wider(1, n_statistics, 1, next);
      for (std::int32_t k = 1; k <= n_statistics; ++k)
        for (std::int32_t j = 1; j <= m; ++j) wider[k][j] = columns[k][j];
      columns = std::move(wider);
      if (run.store) {
        auto grown = std::make_unique<realization_store>(next, *contents);
        copy_realizations(*run.store, *grown, m);
        run.store = std::move(grown);
        options.log = &run.store->log;
      }
      if (!flags.empty()) {
        flags.resize(static_cast<std::size_t>(next) + 1, 0u);
        options.fit_flags = flags.data();
      }
      if (step_result f =
              run_realizations(setup, m + 1, next, columns.get(), g, options, hooks))
        return *f;
      m = next;
    }
    precise.chosen = m;
    run.precise = precise;
  }
  run.result.pct = sorted_copy(columns.get(), m);
  return run;
}

}  // namespace peakrisk
