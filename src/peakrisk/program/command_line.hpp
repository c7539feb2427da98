// The command line: options first, then exactly two positional arguments
// (the input file name and the batch flag), or one or more site files (names
// that end in ".toml"), or with --to-site none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "peakrisk/engine/outputs.hpp"

namespace peakrisk {

struct command_line {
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

// Parses argv. --help (-h) and --version (-V) print to standard output and
// exit 0; an unknown option or positional arguments that are neither a card
// and its batch flag nor site files end the run with "Command Line Failure"
// and the usage line.
command_line parse_command_line(int argc, char** argv);

}  // namespace peakrisk
