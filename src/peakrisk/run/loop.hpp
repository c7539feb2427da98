// The nested Monte Carlo loop.
//
// Each of n_outer realizations bootstraps the record, re-estimates its tail,
// draws a correlated slope and intercept, and makes n_inner accepted
// concentrations into risks; of its risks only the six statistics survive,
// in its column of the percentile matrix. Afterwards each row is sorted on
// its own.
//
// With worker threads the calling thread draws while the workers finish
// (hand_off.hpp), and finishes realizations itself whenever every slot in
// flight is taken; every value is the same for any number of workers. The
// loop is the steps of loop_steps.hpp, which a driver that cannot wait
// inside it (the web page) takes one by one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/setup.hpp"

namespace peakrisk {

struct loop_options {
  // Sort all risks of a realization and read the percentiles off the sorted
  // array, instead of selecting them (same values, slower; kept to verify).
  bool full_sort = false;
  // Worker threads that finish the realizations; 0: the calling thread does
  // everything. A worker that finds nothing to finish spins for a while,
  // then sleeps until another worker wakes it; the drawing thread makes no
  // system call for them.
  std::int32_t workers = 0;
  // Where to keep the realizations one by one; none when null.
  realization_log* log = nullptr;
  // The path of the finishing work (numeric/lanes.hpp), for its tests and
  // benchmarks: every path gives the same bits. None: the widest the
  // processor has (finishing_lanes); a path the processor lacks fails.
  std::optional<lane_path> lanes;
  // A family run: where realization j's fit flags go (element j); none
  // when null.
  std::uint32_t* fit_flags = nullptr;
};

// What the caller hears of a running loop, on the calling thread.
struct loop_hooks {
  // Realization j has drawn its inputs (and the next step is its values).
  std::function<void(std::int32_t j)> drawn;
  // Read before each realization is drawn: once true, the loop ends with a
  // failure of status 130, as a run stopped by SIGINT.
  const std::atomic<bool>* stop = nullptr;
  // A line on the loop's way to its precision (run_loop), as it goes.
  std::function<void(const std::string& line)> note;
};

struct loop_result {
  owned_dmatrix pct{1, 1, 1, 1};   // rows 1..6, columns 1..n_outer, each row sorted
  std::int32_t recorded_seed = 0;  // the generator's state word when the loop began
  // A family run's fit flags of realization j at [j] (run/family_years.hpp);
  // empty otherwise.
  std::vector<std::uint32_t> fit_flags;
};

// A precision asked of the loop: every cell of the report's table with a
// 95 % interval within `tolerance` of its value, drawing on to at most
// `cap` realizations; cap_by says what set the cap, as the note says "the
// most <cap_by> allows".
struct precision_goal {
  double tolerance = 0.1;
  std::int32_t cap = 0;
  std::string cap_by;
};

// How a loop with a precision went.
struct precision_run {
  double tolerance = 0.0;    // every cell's half-width within this share of its value
  std::int32_t started = 0;  // the realizations the input asked for first
  std::int32_t chosen = 0;   // the realizations run: a fixed run of as many is this run
  bool capped = false;       // the cap stopped it before the tolerance was met
  std::int32_t cap = 0;
};

struct loop_run {
  loop_result result;  // every realization run, row-sorted, and the recorded seed
  std::unique_ptr<realization_store> store;  // the log, when contents were given
  std::optional<precision_run> precise;
};

// The loop from generator g (which it leaves as the last draw does) over
// setup's n_outer realizations, with the log's contents (null: no log);
// with a goal, more from the same stream, in order, until every cell of
// the table is within it or the cap is reached, each further part told to
// hooks.note. Realizations drawn in order make such a run the same as a
// fixed run of the count it stops at: the matrix and the log grow (copied,
// never drawn again) between the parts.
outcome<loop_run> run_loop(const run_setup& setup, generator& g, loop_options options,
                           const loop_hooks& hooks, const log_contents* contents,
                           const std::optional<precision_goal>& goal);

// The bytes that run_loop holds besides loop_bytes: the sorted copy of the
// matrix and the log with the given contents (null: none).
std::uint64_t held_bytes(std::int32_t n_outer, const log_contents* contents);

// Realizations first..last into columns first..last of pct (rows 1..6,
// unsorted) and of the log, from g as realization first - 1 left it: a loop
// of n realizations is the same as one of m < n followed by m + 1..n. With
// a log, its statistics receive the columns too.
step_result run_realizations(const run_setup& setup, std::int32_t first,
                             std::int32_t last, dmat pct, generator& g,
                             const loop_options& options, const loop_hooks& hooks);

// The drawing of realization j as the loop does it: the stop request, its
// inputs, the hook, its values.
step_result draw_realization(const run_setup& setup, std::int32_t j,
                             realization_draw& draw, generator& g, realization_log* log,
                             const loop_hooks& hooks);

// The bytes that the loop allocates for its counts and workers (the
// percentile matrix, the sort of its rows, the risks, the selection's
// buffers and the workers' realizations in flight); a realization log is
// the caller's.
std::uint64_t loop_bytes(std::int32_t n_outer, std::int32_t n_inner, std::int32_t n_peaks,
                         std::int32_t workers);

}  // namespace peakrisk
