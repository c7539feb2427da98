/*
 * Runs the realizations and, when a precision is asked for, keeps adding more until the table is
 * precise enough or a cap is reached. The columns stay in drawing order throughout, and the table
 * is judged on sorted copies. One generator passes through every batch, so each extension carries
 * on from where the last one left it.
 */
#include "peakrisk/engine/loop_course.hpp"

#include <algorithm>
#include <limits>

#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

// The row-sorted copy of columns 1..m of a percentile matrix.
owned_dmatrix sorted_copy(dmat columns, std::int32_t m) {
  owned_dmatrix sorted(1, n_statistics, 1, m);
  for (std::int32_t k = 1; k <= n_statistics; ++k)
    for (std::int32_t j = 1; j <= m; ++j) sorted[k][j] = columns[k][j];
  sort_rows(sorted.get(), n_statistics, m);
  return sorted;
}

// The most realizations whose loop and log fit in `have` bytes.
std::int32_t fitting_realizations(const run_setup& s, std::int32_t workers,
                                  const log_contents* contents, std::uint64_t have) {
  // The search below relies on this never falling as m grows.
  auto bytes = [&](std::int32_t m) {
    // The loop's own, the unsorted columns kept beside, the log's.
    return loop_bytes(m, s.n_inner, s.record.n, workers) +
           sizeof(double) * (n_statistics + 1) * (static_cast<std::uint64_t>(m) + 1) +
           (contents != nullptr ? realization_store_bytes(m, *contents) : 0);
  };
  // The starting count is taken as fitting without a test, so it is the least this returns. Zero
  // bytes in `have` means no limit.
  std::int32_t lo = s.n_outer, hi = std::numeric_limits<std::int32_t>::max();
  if (have == 0 || bytes(hi) <= have) return hi;
  while (lo < hi) {
    // Rounds up, or the search would never end: with lo = 7 and hi = 8, rounding down gives 7, and
    // lo = mid changes nothing.
    const std::int32_t mid = lo + (hi - lo + 1) / 2;
    if (bytes(mid) <= have)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace

outcome<loop_run> run_loop(const run_setup& setup, generator& g, loop_options options,
                           const loop_hooks& hooks, const log_contents* contents,
                           const run_request& r, std::uint64_t memory,
                           const std::function<void(const std::string&)>& note) {
  std::int32_t m = setup.n_outer;
  loop_run run;
  // Taken before the first draw, which moves the state on.
  run.result.recorded_seed = g.state;
  owned_dmatrix columns(1, n_statistics, 1, m);
  if (contents != nullptr) run.store = std::make_unique<realization_store>(m, *contents);
  options.log = run.store ? &run.store->log : nullptr;
  if (step_result f = run_realizations(setup, 1, m, columns.get(), g, options, hooks))
    return *f;
  if (r.until_precise) {
    const double tol = *r.until_precise;
    std::int32_t cap = fitting_realizations(setup, options.workers, contents, memory);
    if (r.max_realizations > 0) cap = std::min(cap, r.max_realizations);
    // Realizations already run are kept: with m = 1000 and a limit of 500, the cap becomes 1000.
    cap = std::max(cap, m);
    run_record::precision_run precise{tol, m, m, false, cap};
    for (;;) {
      const owned_dmatrix sorted = sorted_copy(columns.get(), m);
      const auto table = table_of(sorted.get(), m);
      if (table_precise(table, tol)) break;
      if (m >= cap) {
        precise.capped = true;
        note("the precision " + shortest_text(tol) + " is not reached with " +
             std::to_string(m) + " realizations, the most " +
             (r.max_realizations > 0 && cap == r.max_realizations
                  ? std::string("--max-realizations allows")
                  : std::string("the memory allows")));
        break;
      }
      // The next count is at least m + 1, so every pass advances, and at most cap, so the cast
      // loses nothing. With m = 1000 and cap = 5000, a need of 900 gives 1001 and a need of 8000
      // gives 5000.
      const std::int64_t need = realizations_for_table(table, m, tol);
      const std::int32_t next = static_cast<std::int32_t>(
          std::min<std::int64_t>(cap, std::max<std::int64_t>(need, m + 1)));
      note("precision " + shortest_text(tol) + ": " + std::to_string(m) +
           " realizations run, the table asks for about " +
           (need < std::numeric_limits<std::int32_t>::max() ? std::to_string(need)
                                                            : std::string("more")) +
           "; drawing on to " + std::to_string(next));
      owned_dmatrix wider(1, n_statistics, 1, next);
      for (std::int32_t k = 1; k <= n_statistics; ++k)
        for (std::int32_t j = 1; j <= m; ++j) wider[k][j] = columns[k][j];
      columns = std::move(wider);
      if (run.store) {
        auto grown = std::make_unique<realization_store>(next, *contents);
        copy_realizations(*run.store, *grown, m);
        run.store = std::move(grown);
        // The move destroyed the old store, so the log pointer must follow the new one before more
        // realizations run.
        options.log = &run.store->log;
      }
      // Only the added columns are computed; 1..m were copied above.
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
