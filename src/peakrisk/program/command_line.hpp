// The command line: options, then the positional arguments of one of the
// forms: INPUT BATCH (a card and its batch flag), SITE.toml... (one or more
// site files, names that end in ".toml"), or none after --to-site.
//
// Each option is one row of a table (command_line.cpp): its names, its
// value, its line of --help, and where the value goes; --help is made from
// the table, and a test holds the manual's OPTIONS to it. An option with a
// value takes it as the next word or after "=" ("--seed=5"); an option
// given twice is refused, but for those that may be repeated (--target).
// For a card, options go before INPUT: from INPUT on every word is
// positional, so that a batch flag such as "-2" keeps its meaning. For site
// files, where no batch flag follows, options may stand anywhere. "--" ends
// the options, for an input whose name starts with "-".
//
// The parser decides what each word is (a whole number, a number, a name);
// what the values may be is the rules' (input/rules.hpp), applied here with
// the word as given and again by the plan (engine/plan.hpp), which every
// entrance shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "peakrisk/engine.hpp"
#include "peakrisk/run/failure.hpp"

namespace peakrisk {

struct command_line {
  enum class request { run, help, version };
  request asked = request::run;  // --help (-h) or --version (-V): print, then exit 0
  // What run() takes too: the options that make and name the run. The
  // program fills in the input's text and name.
  run_request run;
  const char* input_name = nullptr;
  const char* batch_text = nullptr;
  bool quiet = false;  // --quiet: no progress bar on a terminal
  // --seed-from-report R: the clock value is found from the report R of an
  // earlier run of the same input.
  const char* seed_report = nullptr;

  // The site files' part of the command line.
  std::vector<const char*> sites;    // SITE.toml...: input_name is the first
  const char* to_site = nullptr;     // --to-site CARD: print the card as a site file
  bool check = false;                // --check: read and check the site files only
  const char* output_dir = nullptr;  // --output-dir DIR: where every output goes
};

// The text --help prints, made from the table of options.
std::string usage_text();

// The command line of argv, or its refusal. A mistake in its form (an
// unknown option, a missing value, a repeated option, positional arguments
// of no form) gives "Command Line Failure", the two usage lines and a line
// that says what was wrong ("unknown option --bogus", "--seed needs a whole
// number", "--seed given twice"); a value that is not what its option takes
// says so on its own ("the value of --seed must be a whole number"), and
// one that breaks its rule gives the rule's message.
outcome<command_line> parse_command_line(int argc, char** argv);

}  // namespace peakrisk
