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
  std::int32_t threads = 1;  // --threads N: 1 runs single-threaded, 0 uses all cores
  bool full_sort = false;    // --full-sort: sort all risks of each realization
  // The further outputs (results.hpp); null when not asked for.
  const char* html_name = nullptr;          // --html FILE
  const char* json_name = nullptr;          // --json FILE
  const char* realizations_name = nullptr;  // --realizations FILE
};

// The worker threads that --threads N asks for: none for 1 (the drawing
// thread does everything), N beside the drawing thread for N >= 2, and one
// fewer than the machine's cores (at least one) for 0.
std::int32_t worker_threads(std::int32_t threads);

// Parses argv. --help and --version print to standard output and exit 0; an
// unknown option or a positional count other than two ends the run with
// "Command Line Failure".
command_line parse_command_line(int argc, char** argv);

}  // namespace peakrisk
