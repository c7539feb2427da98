// The course of one run, as steps that its caller drives: run()
// (engine.cpp) and the program (program/program.cpp) are two short drivers
// over them. Each step takes what the steps before it gave and returns
// values and the console's text; none prints, pauses, places or claims a
// file, reads the clock or ends the process: that is the caller's, between
// the steps.
//
// The steps, in this order, with what the caller does between them:
//   (a card: the note on its batch flag; the mode line)
//   plan_run (engine/plan.hpp): the options, a card's items 1 to 6 or the
//     whole of a site file; (its notes; the names placed and checked,
//     check_output_names; a card's outputs claimed)
//   echo_head: block A; read_card_parameters: items 7 to 13; block B
//   (a card's first pause)
//   read_card_record: items 14 to 49 and the note on items after them;
//     block C (a site file's three blocks come at once, after its notes)
//   (a card's second pause)
//   prepare_run: the memory the run needs (its note, when threads are cut);
//   accept_record: the accepted range of the record (the note on a long
//     run) and the notes on the set-up; (a check ends here; a site file's
//     outputs claimed; the notes on the set-up; the seed: --seed, a
//     report's search, [run] seed or the clock)
//   start_run: the record of the run and the nominal pass, held to a
//     report's seed; (the clock: the loop's start)
//   run_course_loop: the nested loop, its progress lines as it goes;
//     (the clock: its end; "Sorting" and "Printing Report")
//   course_outputs: the bytes of every output, in the table's order.
// A failure of any step ends the course with it and no outputs.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "peakrisk/engine/outputs.hpp"
#include "peakrisk/engine/plan.hpp"
#include "peakrisk/engine/resources.hpp"
#include "peakrisk/model/acceptance.hpp"
#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/loop.hpp"
#include "peakrisk/run/nominal.hpp"
#include "peakrisk/writers/echo.hpp"
#include "peakrisk/writers/run_record.hpp"

namespace peakrisk {

// Block A of the echo: the title, the outputs, the counts. A card shows its
// three files' names as it gives them; a site file every output it writes,
// by its placed name (the path where it will go).
std::string echo_head(const run_plan& plan, const output_names& placed);

// A card's items 7 to 13 (nothing for a site file).
step_result read_card_parameters(run_plan& plan);

// A card's items 14 to 49 (nothing for a site file): the note on any items
// after them, empty when there are none.
outcome<std::string> read_card_record(run_plan& plan);

// The realizations beyond the first count that --until-precise may draw
// when no cap is given: a fixed number, so that one command gives one set
// of files on every machine that can hold it. A run that could draw to it
// is refused up front where memory cannot hold that many.
inline constexpr std::int32_t default_cap = 100000;

// What the run holds and may do, decided before the long work.
struct prepared_run {
  std::int32_t workers = 0;
  bool log = false;   // an output describes the realizations one by one
  bool grid = false;  // an output needs the findings
  log_contents contents;
  std::optional<precision_goal> goal;
  std::string threads_note;  // the threads cut to fit the memory; empty: none
  std::uint64_t bytes = 0;   // the memory the run needs with its workers
  // accept_record's: the range, the note on a long run, and the notes on
  // the set-up, said once the outputs are claimed.
  value_range accepted;
  std::string long_run_note;
  std::vector<setup_note> setup_notes;
};

// Everything the run will hold at once (its loop and workers, what the
// loop keeps, with a precision at its cap, the findings and the outputs'
// bytes) against `memory`, and the worker threads that fit.
outcome<prepared_run> prepare_run(const run_plan& plan, const memory_limit& memory);

// The table values that the record turns into allowed concentrations, and
// the notes on the set-up.
step_result accept_record(const run_plan& plan, prepared_run& prepared);

// Where the seed came from and what it is. A run that repeats a report
// names the random number seed the nominal pass must leave.
struct seed_choice {
  // The clock reading or the seed value: 64 bits wherever the program is
  // built (a WebAssembly build's time_t has 32), so that every seed from
  // -2^60 to 2^60 gives the same run everywhere.
  std::int64_t time = 0;
  const char* source = "clock";  // "clock", "--seed", "--seed-from-report", "[run] seed"
  std::optional<std::int32_t> recorded_seed;
};

// How the caller's run is known to the record: its command line (program
// name first; empty: made from the request), the options that place its
// outputs (--output-dir DIR), which the command that repeats it gives
// again, and a card's batch flag as given.
struct run_caller {
  std::vector<std::string> command_line;
  std::vector<std::string> placing_options;
  std::string batch_text = "1";
};

// The run under way: its record and the nominal pass, with the generator
// as the pass leaves it.
struct started_run {
  run_record record;
  nominal_curve curve;
  generator g;
  // The table of the record's fits (run/record_fits.hpp), begun beside the
  // loop by a run with workers that writes the HTML or JSON; not valid
  // otherwise (the outputs then make it).
  std::shared_future<std::vector<record_fit_row>> record_fits;
};

// The record of the run (its start and finish times are the caller's to
// stamp) and the nominal pass from the seed; a run whose pass does not
// leave the report's seed fails before the loop.
outcome<started_run> start_run(const run_plan& plan, const prepared_run& prepared,
                               const seed_choice& seed, const run_caller& caller);

// The nested loop: `progress_line` receives the console's progress lines
// (every progress_every realizations of the first count) as they are made,
// `progress` each realization drawn, `note` the lines of a precision's
// further parts; `stop` ends it as a stopped run (status 130).
struct loop_watch {
  std::function<void(const std::string& text)> progress_line;
  std::function<void(std::int32_t done, std::int32_t total)> progress;
  std::function<void(const std::string& line)> note;
  const std::atomic<bool>* stop = nullptr;
};
outcome<loop_run> run_course_loop(const run_plan& plan, const prepared_run& prepared,
                                  started_run& started, const loop_watch& watch);

// The loop's hooks that run_course_loop gives it: the console's progress
// lines, the progress, the notes and the stop request of the watch.
loop_hooks course_hooks(const run_plan& plan, const loop_watch& watch);

// What the record of the run keeps of its finished loop: the recorded seed
// and how a precision went.
void record_loop(started_run& started, const loop_run& loop);

// The outputs' bytes, in the table's order, under the names `placed` (the
// placed names of plan.names; empty: not written).
struct course_result {
  std::vector<output_file> files;
  spread headline;     // the 95th-percentile risk over the realizations
  std::string answer;  // the console's answer (writers/echo.hpp's answer_lines)
  // The notes on the record's fits (the HTML report's and the JSON's), for
  // standard error after the run.
  std::vector<std::string> notes;
};
course_result course_outputs(const run_plan& plan, const prepared_run& prepared,
                             const started_run& started, const loop_run& loop,
                             const output_names& placed);

// What a check shows of the plan and its memory (writers/echo.hpp).
check_facts check_facts_of(const run_plan& plan, const prepared_run& prepared,
                           const memory_limit& memory);

// The command that repeats the run exactly, further outputs included:
// "peakrisk --seed T [OPTIONS] [--html F] [--json F] [--realizations F]
// INPUT BATCH", the options those that change what the run finds (targets,
// the precision asked for), with "--" before an INPUT that starts with "-";
// an empty batch_text (a site file) is left out. Thread options are left
// out, since they change nothing.
std::string repeat_command(std::int64_t seed_time,
                           const std::vector<std::string>& options,
                           const output_names& names, const std::string& input_name,
                           const std::string& batch_text);

}  // namespace peakrisk
