#include "peakrisk/engine.hpp"

#include <ctime>
#include <new>

#include "peakrisk/engine/course.hpp"
#include "peakrisk/engine/resources.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/writers/echo.hpp"

namespace peakrisk {

namespace {

// The course in batch mode, its console and notes collected; the outputs
// under the names the input or the options give them, in no folder.
step_result run_course(const run_request& request, run_result& result,
                       std::string& answer) {
  auto say = [&](const std::string& text) { result.console += text; };
  auto note = [&](const std::string& line) {
    if (!line.empty()) result.diagnostics += line + "\n";
  };
  say(mode_line(true));
  outcome<run_plan> planned = plan_run(request);
  if (!planned) return planned.error();
  run_plan& plan = *planned;
  for (const std::string& n : plan.notes) note(n);
  if (step_result f = check_output_names(plan, plan.names, request.input_name)) return f;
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

  loop_watch watch;
  watch.progress_line = say;
  watch.progress = request.progress;
  watch.note = note;
  watch.stop = request.stop;
  started->record.start_time = std::time(nullptr);
  const outcome<loop_run> loop = run_course_loop(plan, *prepared, *started, watch);
  if (!loop) return loop.error();
  say(sorting_line);
  say(console_message(printing_report));
  started->record.finish_time = std::time(nullptr);
  course_result done = course_outputs(plan, *prepared, *started, *loop, plan.names);
  for (const std::string& n : done.notes) note(n);
  result.files = std::move(done.files);
  // A site file's console ends with the answer, and a card's when asked.
  if (plan.is_site || request.summary) answer = std::move(done.answer);
  return std::nullopt;
}

}  // namespace

run_result run(const run_request& request) {
  run_result result;
  // A bad option refuses the request before anything of the run, as the
  // command line refuses it: no input was read, no output could change.
  if (step_result f = check_options(request)) {
    result.status = f->status;
    result.diagnostics = std::string(fatal_heading) + f->message + "\n" + fatal_farewell;
    return result;
  }
  step_result failed;
  std::string answer;
  try {
    failed = run_course(request, result, answer);
  } catch (const std::bad_alloc& e) {
    // The memory estimate leaves this to a machine whose memory is taken by
    // others meanwhile.
    failed = failure{e.what()};
  }
  if (failed) {
    result.files.clear();
    result.status = failed->status;
    if (result.status == 130)
      result.diagnostics +=
          "\npeakrisk: stopped (" + failed->message + "); no output file was changed\n";
    else
      result.diagnostics += std::string(fatal_heading) + failed->message +
                            "\nno output file was changed\n" + fatal_farewell;
    return result;
  }
  result.console += completion_lines;
  result.console += answer;
  return result;
}

}  // namespace peakrisk
