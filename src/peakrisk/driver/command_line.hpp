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
  // --seed-from-report R: the clock value is found from the report R of an
  // earlier run of the same input.
  const char* seed_report = nullptr;
  // The further outputs (results.hpp); null when not asked for.
  const char* html_name = nullptr;          // --html FILE
  const char* json_name = nullptr;          // --json FILE
  const char* realizations_name = nullptr;  // --realizations FILE
};

// The worker threads that --threads N asks for: none for 1 (the drawing
// thread does everything), N beside the drawing thread for N >= 2, and for 0
// one beside the drawing thread on each further core that the process may
// run on (its affinity mask, as taskset sets it): none on one core.
std::int32_t worker_threads(std::int32_t threads);

// The processors this process may run on, at least 1.
std::int32_t usable_cores();

// Parses argv. --help (-h) and --version (-V) print to standard output and
// exit 0; an unknown option or a positional count other than two ends the run
// with "Command Line Failure" and the usage line.
command_line parse_command_line(int argc, char** argv);

}  // namespace peakrisk
