/*
 * Runs the nested loop in parts: run_loop repeats run_part until draw_on asks for no more, then
 * end_loop turns the course into the result. A range of realizations is either drawn and finished
 * in turn on the calling thread or handed to run_parallel; both draw through draw_realization in
 * the same order, so the generator moves alike. The byte counts are worked out in 64 bits without
 * allocating anything.
 */
#include "peakrisk/run/loop.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "peakrisk/run/hand_off.hpp"
#include "peakrisk/run/loop_steps.hpp"

namespace peakrisk {

std::uint64_t loop_bytes(std::int32_t n_outer, std::int32_t n_inner, std::int32_t n_peaks,
                         std::int32_t workers) {
  const std::uint64_t outer = static_cast<std::uint64_t>(n_outer) + 1;
  const std::uint64_t inner = static_cast<std::uint64_t>(n_inner) + 1;
  // No more workers than realizations, as in run_parallel. With n_outer = 5 and workers = 8, w is
  // 5 and the 12 slots are cut to 5; with n_outer = 1000 and workers = 4 there are 10 slots and 5
  // finishers.
  const std::uint64_t w = workers > 0 ? std::min(workers, n_outer) : 0;
  // As run_parallel allocates: a slot holds a resample and the table values
  // of one realization, and every finisher (the drawing thread too) has its
  // risks and select_ranks' two buffers, which hold up to 3/4 as many each.
  const std::uint64_t slots = w > 0 ? std::min<std::uint64_t>(2 * w + 2, outer - 1) : 1;
  const std::uint64_t slot = sizeof(double) * (static_cast<std::uint64_t>(n_peaks) + 1) +
                             sizeof(std::int32_t) * inner;
  // A finisher holds 1 + 2 * 3/4 = 5/2 doubles per inner value; dividing last keeps the half.
  return sizeof(double) * (n_statistics + 1) * outer + slots * slot +
         (w + 1) * 5 * sizeof(double) * inner / 2;
}

step_result draw_realization(const run_setup& setup, std::int32_t j,
                             realization_draw& draw, generator& g, realization_log* log,
                             const loop_hooks& hooks) {
  // Looked at before anything is drawn, so a stop leaves the generator where realization j - 1
  // left it.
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
    // One draw and one set of buffers serve the whole range, so each realization must be finished
    // before the next is drawn over it.
    for (std::int32_t j = first; j <= last; ++j) {
      if (step_result f = draw_realization(setup, j, draw, g, options.log, hooks))
        return f;
      finish_realization(draw, risks.get(), plan, j, found);
    }
  }
  // Copied once every realization is finished, the workers having been joined; a failure returns
  // earlier and leaves these statistics unwritten.
  if (options.log != nullptr)
    for (std::int32_t k = 1; k <= n_statistics; ++k)
      for (std::int32_t j = first; j <= last; ++j)
        options.log->statistics[k][j] = pct[k][j];
  return std::nullopt;
}

std::uint64_t held_bytes(std::int32_t n_outer, const log_contents* contents) {
  // The sorted copy of the matrix (whose unsorted columns loop_bytes counts).
  const std::uint64_t matrix =
      sizeof(double) * (n_statistics + 1) * (static_cast<std::uint64_t>(n_outer) + 1);
  return matrix + (contents != nullptr ? realization_store_bytes(n_outer, *contents) : 0);
}

outcome<loop_run> run_loop(const run_setup& setup, generator& g, loop_options options,
                           const loop_hooks& hooks, const log_contents* contents,
                           const std::optional<precision_goal>& goal) {
  // The state is passed on before the first draw, while it is still the one the loop began with.
  loop_course course(setup, g.state, contents, goal);
  do {
    if (step_result f = run_part(course, g, options, hooks)) return *f;
  } while (draw_on(course, hooks.note));
  return end_loop(std::move(course));
}

}  // namespace peakrisk
