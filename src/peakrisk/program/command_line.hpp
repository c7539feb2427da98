// The command line: options, then the positional arguments of one of the
// forms: INPUT BATCH (a card and its batch flag), SITE.toml... (one or more
// site files, names that end in ".toml"), or none after --to-site.
//
// Options go before the positional arguments, as the usage shows: from the
// first positional argument on every word is positional, so that a batch
// flag such as "-2" keeps its meaning, and "--" ends the options for an
// input whose name starts with "-". Each option is one row of a table
// (command_line.cpp): its names, what its value must be, and where the
// value goes. An option with a value takes it as the next word or after "="
// ("--seed=5"); an option given twice is refused, but for those that may
// be repeated (--target).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "peakrisk/engine/outputs.hpp"
#include "peakrisk/run/failure.hpp"

namespace peakrisk {

struct command_line {
  enum class request { run, help, version };
  request asked = request::run;  // --help (-h) or --version (-V): print, then exit 0
  const char* input_name = nullptr;
  const char* batch_text = nullptr;
  std::optional<std::int64_t> seed_time;  // --seed T: T replaces the clock reading
  std::int32_t threads = 1;  // --threads N: 1 runs single-threaded, 0 uses all cores
  bool full_sort = false;    // --full-sort: sort all risks of each realization
  bool quiet = false;        // --quiet: no progress bar on a terminal
  // --seed-from-report R: the clock value is found from the report R of an
  // earlier run of the same input.
  const char* seed_report = nullptr;
  // The further outputs by row of output_table: the name its option gave.
  std::array<std::optional<std::string>, n_outputs> further;
  std::vector<double> targets;          // --target R, in the order given
  std::optional<double> until_precise;  // --until-precise TOL
  std::int32_t max_realizations = 0;    // --max-realizations M

  // The site files' part of the command line.
  std::vector<const char*> sites;    // SITE.toml...: input_name is the first
  const char* to_site = nullptr;     // --to-site CARD: print the card as a site file
  bool check = false;                // --check: read and check the site files only
  const char* output_dir = nullptr;  // --output-dir DIR: where every output goes
};

// The text --help prints.
extern const char* const usage_text;

// The command line of argv, or its refusal. A mistake in its form (an
// unknown option, a missing value, a repeated option, positional arguments
// of no form) gives "Command Line Failure", the two usage lines and a line
// that says what was wrong ("unknown option --bogus", "--seed needs a whole
// number", "--seed given twice"); a value that does not fit its option says
// so on its own ("the value of --seed must be a whole number").
outcome<command_line> parse_command_line(int argc, char** argv);

}  // namespace peakrisk
