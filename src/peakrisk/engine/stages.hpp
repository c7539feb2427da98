// run() in stages, for a caller that drives the nested loop itself: the web
// page's drawing worker, which cannot wait inside the loop for the workers
// that finish its realizations (WebAssembly without shared memory).
//
// begin_run is the course up to the loop (the plan, the echo, the set-up's
// notes, the record of the run and the nominal pass), end_run the course
// after it (the outputs, the console's last lines); a failure at any stage
// ends the run as run() ends it. run() is begin_run, run_course_loop and
// end_run; a stepwise_run puts the loop's steps (run/loop_steps.hpp) in
// between, with the console's progress lines and the precision's notes as
// run_course_loop tells them, so that its bytes are run()'s whatever
// finishes its realizations, wherever, in whatever order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "peakrisk/engine/course.hpp"
#include "peakrisk/engine/plan.hpp"
#include "peakrisk/engine/request.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/loop_steps.hpp"

namespace peakrisk {

struct run_stages {
  explicit run_stages(const run_request& asked) : request(asked) {}
  run_stages(const run_stages&) = delete;  // the plan views the request
  run_stages& operator=(const run_stages&) = delete;
  run_request request;
  run_result result;  // the console and diagnostics so far; once ended, the whole
  bool ended = false;
  std::string answer;  // the console's last lines of a successful run
  std::optional<run_plan> plan;
  std::optional<prepared_run> prepared;
  std::optional<started_run> started;
};

// The course up to the loop, its start time stamped.
void begin_run(run_stages& r);

// What the loop tells the course: progress lines into the console, notes
// into the diagnostics, the request's progress and stop.
loop_watch stage_watch(run_stages& r);

// The loop's outcome into the run: its outputs, or its failure; the run has
// ended.
void end_run(run_stages& r, const outcome<loop_run>& loop);

// The run ended with a failure, as run() reports it.
void fail_run(run_stages& r, const failure& f);

// A run whose loop is driven in steps: begun at once; its course, unless
// the run has ended.
struct stepwise_run {
  explicit stepwise_run(const run_request& request);
  run_stages stages;
  loop_hooks hooks;
  std::optional<loop_course> course;
};

// The counts of the run's first part (0 once it has ended).
std::int32_t realizations_asked(const stepwise_run& s);
std::int32_t simulations_asked(const stepwise_run& s);

// At most count further realizations drawn into bytes: how many, 0 when
// the part under way is all drawn (its results are awaited) or the run has
// ended (a failure of the drawing ends it).
std::int32_t draw_step(stepwise_run& s, std::int32_t count, std::string& bytes);

// A batch of results (finish_batch's bytes) taken; once the part under
// way is in, the next part begun or the run ended with its outputs.
void take_step(stepwise_run& s, std::string_view bytes);

// The finisher of a request's batches: the plan of the request, as the
// course makes it, with the finishing work's path of run_course_loop.
outcome<loop_finisher> finisher_of(const run_request& request);

}  // namespace peakrisk
