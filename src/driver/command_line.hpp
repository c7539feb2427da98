// The command line: options first, then exactly two positional arguments
// (the input file name and the batch flag).
#pragma once

#include <cstdint>
#include <optional>

namespace peakrisk {

struct command_line {
  const char* input_name = nullptr;
  const char* batch_text = nullptr;
  std::optional<std::int64_t> seed_time;  // --seed T: T replaces the clock reading
};

// Parses argv. --help and --version print to standard output and exit 0; an
// unknown option or a positional count other than two ends the run with
// "Command Line Failure".
command_line parse_command_line(int argc, char** argv);

}  // namespace peakrisk
