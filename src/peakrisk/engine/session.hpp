// The course of one run, from the text of its input to the bytes of its
// outputs, with the hooks through which a caller takes part: the program
// prints as the run goes, pauses for Return, places and claims its output
// files and finds a seed from an archived report; run() (engine.hpp)
// collects it all.
//
// The input is a site file when its name ends in ".toml" (input/site.hpp),
// else a card (input/card.hpp).
//
// A card's course, in this order: the note on a batch flag that is not a
// whole number; the mode line; items 1 to 6; the names of the outputs
// placed, checked and claimed; echo block A; items 7 to 13; block B; the
// first pause; the record; block C; the second pause; the memory the run
// needs; the note on a long run; the accepted range of the record; the
// notes on the set-up; the seed; the nominal pass; the nested loop with its
// progress lines; "Sorting" and "Printing Report"; the outputs, in the
// table's order.
//
// A site file's course: the mode line (always batch); the whole file; the
// names of the outputs (the options', else the file's, else the file's stem
// with the output's extension) placed and checked; blocks A, B and C; the
// memory; the note on a long run; the accepted range; the names claimed;
// the notes on the set-up; and from the seed on as for a card. The console
// is the card's for the same set-up.
//
// A failure anywhere ends the course with the failure and no outputs.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "peakrisk/engine.hpp"
#include "peakrisk/engine/outputs.hpp"
#include "peakrisk/engine/resources.hpp"
#include "peakrisk/input/site.hpp"
#include "peakrisk/model/acceptance.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/setup.hpp"

namespace peakrisk {

struct session_request {
  run_request run;
  bool batch = true;  // false: interactive mode, two pauses
  // The further outputs by row of output_table (rows 3 to 5): the name an
  // option gave, empty when given as ""; none when not asked for.
  std::array<std::optional<std::string>, n_outputs> further;
  // The command line as the record shows it, program name first; the
  // batch flag as given.
  std::vector<std::string> command_line;
  std::string batch_text = "1";
  // The options that place the outputs (--output-dir DIR), which the
  // command that repeats the run gives again, so that it writes where this
  // run wrote.
  std::vector<std::string> placing_options;
  // A site file's check: the course ends after the accepted range, with
  // nothing claimed, simulated or written, and a line that says so.
  bool check_only = false;
};

// Where each output's name came from, as the messages of its claiming say:
// "input item 2", "--html", "riverside.toml:31:8: [outputs] html".
using output_sources = std::array<std::string, n_outputs>;

// Where the seed came from and what it is. A run that repeats a report
// names the random number seed the nominal pass must leave; one that leaves
// another fails there, before the loop.
struct seed_choice {
  std::time_t time = 0;
  const char* source = "clock";  // "clock", "--seed", "--seed-from-report", "[run] seed"
  std::optional<std::int32_t> recorded_seed;
};

struct session_hooks {
  // Text for the console, as the run makes it.
  std::function<void(const std::string& text)> console;
  // A note (one line, without its line end) for the diagnostics; the run goes on.
  std::function<void(const std::string& line)> note;
  // Interactive mode: show the prompt on the console and wait for Return.
  std::function<void(const char* prompt)> pause;
  // Whether two output names, or a name and the input, lead to one file.
  // None: the same text; an input never.
  std::function<bool(const std::string& a, const std::string& b)> same_file;
  std::function<bool(const std::string& name)> is_input;
  // Where an output named so goes: the program puts the names of a site
  // file into its folder, and every name into --output-dir. `site` is the
  // site file that gives the name, null for a card's name or an option's.
  // None: the name itself.
  std::function<std::string(const std::string& name, const site_file* site)> place;
  // The outputs are placed and checked: claim them (open what will receive
  // them), in the table's order.
  std::function<step_result(const output_names& names, const output_sources& sources)>
      claim;
  // The seed when the request gives none; none: the clock, read then.
  std::function<outcome<seed_choice>(const run_setup& setup, value_range accepted)> seed;
  // The calendar clock: the seed (when nothing else gives one), the start
  // of the nested loop and its end.
  std::function<std::time_t()> clock;
  // The memory the run may use (engine/resources.hpp); none known by default.
  memory_limit memory;
};

struct session_result {
  std::optional<failure> failed;
  std::vector<output_file> files;  // in the table's order, under their placed names
  // The 95th-percentile risk over the realizations: the run's headline.
  std::optional<spread> headline;
};

session_result run_session(const session_request& request, const session_hooks& hooks);

// The command that repeats the run exactly, further outputs included:
// "peakrisk --seed T [OPTIONS] [--html F] [--json F] [--realizations F]
// INPUT BATCH", the options those that change what the run finds (targets,
// the precision asked for), with "--" before an INPUT that starts with "-";
// an empty batch_text (a site file) is left out. Thread options are left
// out, since they change nothing.
std::string repeat_command(std::time_t seed_time, const std::vector<std::string>& options,
                           const output_names& names, const std::string& input_name,
                           const std::string& batch_text);

}  // namespace peakrisk
