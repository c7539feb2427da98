/*
 * Carries one request through a batch run in stages, gathering console text, diagnostics and
 * output files in memory. begin_run takes the input up to the loop and end_run turns a finished
 * loop into outputs; between them the loop is the caller's, or that of stepwise_run, whose
 * draw_step hands out batches as bytes and whose take_step takes bytes of results back. The stages
 * share one run_stages, whose ended flag is set on failure and on completion alike. Code that uses
 * the plan, the prepared run or the course checks that flag first. finisher_of stands apart: it
 * reads a request afresh, with no run_stages.
 */
#include "peakrisk/engine/stages.hpp"

#include <ctime>
#include <new>

#include "peakrisk/engine/resources.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/writers/echo.hpp"

namespace peakrisk {

namespace {

// The course in batch mode up to the loop, its console and notes collected;
// the outputs under the names the input or the options give them, in no
// folder.
step_result begin_course(run_stages& r) {
  run_result& result = r.result;
  auto say = [&](const std::string& text) { result.console += text; };
  auto note = [&](const std::string& line) {
    if (!line.empty()) result.diagnostics += line + "\n";
  };
  say(mode_line(true));
  outcome<run_plan> planned = plan_run(r.request);
  if (!planned) return planned.error();
  // A reference into r.plan, so the parameters and the record read below land in the plan that the
  // later stages use.
  run_plan& plan = r.plan.emplace(std::move(*planned));
  for (const std::string& n : plan.notes) note(n);
  if (step_result f = check_output_names(plan, plan.names, r.request.input_name))
    return f;
  // Each block is echoed before the next part is read, so input that fails further on still leaves
  // the earlier blocks on the console.
  say(echo_head(plan, plan.names));
  if (step_result f = read_card_parameters(plan)) return f;
  say(echo_block_b(plan.setup()));
  const outcome<std::string> trailing = read_card_record(plan);
  if (!trailing) return trailing.error();
  note(*trailing);
  say(echo_block_c(plan.setup()));

  memory_limit memory;
  memory.bytes = physical_memory_bytes();
  outcome<prepared_run> prepared = prepare_run(plan, memory);
  if (!prepared) return prepared.error();
  note(prepared->threads_note);
  if (step_result f = accept_record(plan, *prepared)) return f;
  note(prepared->long_run_note);
  for (const setup_note& n : prepared->setup_notes) note(n.text);
  seed_choice seed;
  if (plan.seed)
    seed = {plan.seed->value, plan.seed->label == "--seed" ? "--seed" : "[run] seed",
            std::nullopt};
  else
    seed = {std::time(nullptr), "clock", std::nullopt};
  outcome<started_run> started = start_run(plan, *prepared, seed, run_caller{});
  if (!started) return started.error();
  // Moved only once start_run has used it. A failure above leaves r.prepared and r.started empty,
  // which is why later stages test ended before they look inside.
  r.prepared.emplace(std::move(*prepared));
  r.started.emplace(std::move(*started));
  r.started->record.start_time = std::time(nullptr);
  return std::nullopt;
}

step_result end_course(run_stages& r, const loop_run& loop) {
  r.result.console += sorting_line;
  r.result.console += console_message(printing_report);
  const run_plan& plan = *r.plan;
  r.started->record.finish_time = std::time(nullptr);
  course_result done = course_outputs(plan, *r.prepared, *r.started, loop, plan.names);
  for (const std::string& n : done.notes)
    if (!n.empty()) r.result.diagnostics += n + "\n";
  r.result.files = std::move(done.files);
  // A site file's console ends with the answer, and a card's when asked.
  if (plan.is_site || r.request.summary) r.answer = std::move(done.answer);
  return std::nullopt;
}

// A stage that ends the run on its failure, a failed allocation among them:
// the memory estimate leaves that to a machine whose memory is taken by
// others meanwhile.
template <class Stage>
void guarded(run_stages& r, Stage stage) {
  step_result failed;
  try {
    // Only a failed allocation becomes a failure here; other exceptions pass through to the
    // caller.
    failed = stage();
  } catch (const std::bad_alloc& e) {
    failed = failure{e.what()};
  }
  if (failed) fail_run(r, *failed);
}

}  // namespace

void begin_run(run_stages& r) {
  // A bad option refuses the request before anything of the run, as the
  // command line refuses it: no input was read, no output could change.
  if (step_result f = check_options(r.request)) {
    // Set here and not through fail_run, whose message adds a line about output files.
    r.result.status = f->status;
    r.result.diagnostics =
        std::string(fatal_heading) + f->message + "\n" + fatal_farewell;
    r.ended = true;
    return;
  }
  guarded(r, [&] { return begin_course(r); });
}

// The hooks hold a reference to r, so r must outlive the watch and its copies and stay at the same
// address.
loop_watch stage_watch(run_stages& r) {
  loop_watch watch;
  watch.progress_line = [&r](const std::string& text) { r.result.console += text; };
  watch.progress = r.request.progress;
  watch.note = [&r](const std::string& line) {
    if (!line.empty()) r.result.diagnostics += line + "\n";
  };
  watch.stop = r.request.stop;
  return watch;
}

void end_run(run_stages& r, const outcome<loop_run>& loop) {
  if (!loop) return fail_run(r, loop.error());
  guarded(r, [&] { return end_course(r, *loop); });
  // guarded may just have failed the run; without this return its diagnostics would be joined by
  // completion lines on the console.
  if (r.ended) return;
  r.result.console += completion_lines;
  r.result.console += r.answer;
  r.ended = true;
}

// Drops the files but keeps the console text gathered so far. Status 130 with the message "x"
// reads "peakrisk: stopped (x); no output file was changed"; other statuses get the fatal heading
// and farewell.
void fail_run(run_stages& r, const failure& f) {
  run_result& result = r.result;
  result.files.clear();
  result.status = f.status;
  if (result.status == 130)
    result.diagnostics +=
        "\npeakrisk: stopped (" + f.message + "); no output file was changed\n";
  else
    result.diagnostics += std::string(fatal_heading) + f.message +
                          "\nno output file was changed\n" + fatal_farewell;
  r.ended = true;
}

// The course is built only if begin_run succeeded, and a failed allocation here ends the run, so a
// run that has not ended has a course.
stepwise_run::stepwise_run(const run_request& request) : stages(request) {
  begin_run(stages);
  if (stages.ended) return;
  hooks = course_hooks(*stages.plan, stage_watch(stages));
  guarded(stages, [&]() -> step_result {
    const prepared_run& p = *stages.prepared;
    course.emplace(stages.plan->setup(), stages.started->g.state,
                   p.log ? &p.contents : nullptr, p.goal);
    return std::nullopt;
  });
}

// Gives 0 after a completed run as well as a failed one, so ask while the run is still going.
std::int32_t realizations_asked(const stepwise_run& s) {
  return s.stages.ended ? 0 : s.stages.plan->setup().n_outer;
}

std::int32_t simulations_asked(const stepwise_run& s) {
  return s.stages.ended ? 0 : s.stages.plan->setup().n_inner;
}

std::int32_t draw_step(stepwise_run& s, std::int32_t count, std::string& bytes) {
  bytes.clear();
  if (s.stages.ended) return 0;
  std::int32_t drawn = 0;
  guarded(s.stages, [&]() -> step_result {
    const outcome<std::int32_t> done =
        draw_batch(*s.course, s.stages.started->g, count, s.hooks, bytes);
    if (!done) return done.error();
    drawn = *done;
    return std::nullopt;
  });
  // A failed draw may have left part of a batch in bytes; the caller gets none of it, and a count
  // of 0.
  if (s.stages.ended) bytes.clear();
  return s.stages.ended ? 0 : drawn;
}

void take_step(stepwise_run& s, std::string_view bytes) {
  if (s.stages.ended) return;
  guarded(s.stages, [&] { return take_results(*s.course, bytes); });
  // Until the part is done there is nothing to decide, and the caller goes on drawing and taking.
  // draw_on then says whether the course wants more realizations.
  if (s.stages.ended || !part_done(*s.course)) return;
  bool more = false;
  guarded(s.stages, [&]() -> step_result {
    more = draw_on(*s.course, s.hooks.note);
    return std::nullopt;
  });
  if (s.stages.ended || more) return;
  // Caught here and not by guarded, so that a failed allocation reaches end_run as the loop's own
  // failure.
  outcome<loop_run> loop = [&]() -> outcome<loop_run> {
    try {
      return end_loop(std::move(*s.course));
    } catch (const std::bad_alloc& e) {
      return failure{e.what()};
    }
  }();
  // The moved-from course goes before the outputs are made. end_run sets ended on every path, so
  // later steps return before they would reach the empty course.
  s.course.reset();
  // Must precede end_run, which passes the started run on to the outputs.
  if (loop) record_loop(*s.stages.started, *loop);
  end_run(s.stages, loop);
}

outcome<loop_finisher> finisher_of(const run_request& request) {
  if (step_result f = check_options(request)) return *f;
  outcome<run_plan> planned = plan_run(request);
  if (!planned) return planned.error();
  run_plan& plan = *planned;
  if (step_result f = read_card_parameters(plan)) return *f;
  // Read for its failure alone; the note on trailing items is not passed on.
  const outcome<std::string> trailing = read_card_record(plan);
  if (!trailing) return trailing.error();
  // The log's contents alone matter here, and they do not depend on the
  // memory: no limit.
  const outcome<prepared_run> prepared = prepare_run(plan, memory_limit{});
  if (!prepared) return prepared.error();
  const outcome<lane_path> lanes = finishing_lanes(plan.lanes);
  if (!lanes) return lanes.error();
  std::optional<log_contents> contents;
  if (prepared->log) contents = prepared->contents;
  return loop_finisher(plan.setup(), std::move(contents), plan.full_sort, *lanes);
}

}  // namespace peakrisk
