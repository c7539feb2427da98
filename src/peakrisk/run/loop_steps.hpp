// The nested loop in steps, for a driver that cannot wait inside it (the
// web page's workers: WebAssembly without shared memory cannot block on
// another worker).
//
// A loop_course holds the loop between its steps: its matrix, its log, its
// fit flags and the part under way (realizations first..last). A part's
// realizations are drawn in order from the one generator; a driver either
// finishes them in-process (run_realizations: run_loop is these steps) or
// draws them in batches into bytes (draw_batch), which a loop_finisher with
// the same set-up and log contents, anywhere, finishes into bytes of
// results (finish_batch), which the course takes back in any order
// (take_results). Once a part is in, draw_on decides as the precision asks
// whether a further part follows, and end_loop gives the loop's result.
// Every value a finisher computes depends on its realization's draw alone:
// the bytes of a run are the same for any number of finishers, any batch
// size and any order of the results.
//
// The bytes are the machine's own doubles and 32-bit integers, in the
// order below, for another instance of the same build: a batch of draws is
// a header (tag, count, peaks, simulations) and per realization its index,
// tail scale, slope, intercept, sorted resample and table values; a batch
// of results a header (tag, count, and the log's row counts) and per
// realization its index, its six statistics, and its columns of the log's
// grid, bounds, counts above the targets, fit, parameters and fit flags.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peakrisk/numeric/lanes.hpp"
#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/loop.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/setup.hpp"

namespace peakrisk {

// The loop between its steps. It points at the set-up and the contents it
// was begun with, which must outlive it.
struct loop_course {
  loop_course(const run_setup& setup, std::int32_t recorded_seed,
              const log_contents* contents, const std::optional<precision_goal>& goal);
  const run_setup* setup;
  const log_contents* contents;  // null: no log
  std::optional<precision_goal> goal;
  std::optional<precision_run> precise;  // with a goal: how it goes
  loop_run run;                          // the store and the fit flags as they grow
  owned_dmatrix columns;                 // rows 1..6, columns 1..last, unsorted
  std::int32_t first = 1, last = 0;      // the part under way
  std::int32_t drawn = 0;                // realizations 1..drawn are drawn
  std::int32_t taken = 0;                // of the part's, finished and taken
  std::vector<bool> in;                  // in[j - first]: realization j taken
  std::optional<realization_draw> draw;  // draw_batch's work space
};

// The options with the course's log and fit flags for the part under way.
loop_options part_options(loop_course& course, loop_options options);

// The part under way drawn and finished in-process (run_realizations).
step_result run_part(loop_course& course, generator& g, const loop_options& options,
                     const loop_hooks& hooks);

// At most count further realizations of the part under way drawn from g,
// as run_realizations draws them (the stop request, the hook, the log's
// inputs), as bytes into `bytes`; how many, 0 once the part is drawn.
outcome<std::int32_t> draw_batch(loop_course& course, generator& g, std::int32_t count,
                                 const loop_hooks& hooks, std::string& bytes);

// A batch of results into the course's matrix, log and fit flags. A failure
// for bytes that are not results of this course's drawn, untaken
// realizations.
step_result take_results(loop_course& course, std::string_view bytes);

// Every realization of the part under way drawn and taken.
bool part_done(const loop_course& course);

// Once a part is done: whether the precision asks for a further part (the
// course then holds it, and note has been told of it), else false.
bool draw_on(loop_course& course, const std::function<void(const std::string&)>& note);

// The loop's result once draw_on has said false: every realization,
// row-sorted.
loop_run end_loop(loop_course&& course);

// What finishes batches of draws: a copy of the set-up and the log's
// contents, the path of the work, and its space, sized for the largest
// batch so far.
struct loop_finisher {
  loop_finisher(run_setup setup, std::optional<log_contents> contents, bool full_sort,
                lane_path lanes);
  run_setup setup;
  std::optional<log_contents> contents;
  bool full_sort;
  lane_path lanes;
  std::int32_t capacity = 0;
  owned_dmatrix pct{1, 1, 1, 1};
  std::unique_ptr<realization_store> store;
  std::vector<std::uint32_t> flags;
  finish_plan plan;
  realization_draw draw;
  owned_dvector risks;
  std::vector<double> found;
};

// The results of a batch of draws, as bytes; a failure for bytes that are
// not draws of this set-up.
outcome<std::string> finish_batch(loop_finisher& finisher, std::string_view draws);

}  // namespace peakrisk
