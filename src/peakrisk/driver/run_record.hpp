// What the record of a run shows besides its set-up: how it was started, how
// to repeat it, and when it ran.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "peakrisk/driver/run_state.hpp"

namespace peakrisk {

struct run_invocation {
  std::vector<std::string> words;  // the command line, program name first
  std::string input_name;
  std::string batch_text;
};

// The command that repeats the run exactly, further outputs included:
// "peakrisk --seed T [--html F] [--json F] [--realizations F] INPUT BATCH",
// with T the clock reading or --seed value that seeded it. Thread options
// are left out, since they change nothing. Words that a shell would split or
// expand are quoted.
std::string repeat_command(const run_state_t& state, const run_invocation& invocation);

// The words joined into one command line, quoted as repeat_command quotes.
std::string command_text(const std::vector<std::string>& words);

// t in local time by the strftime format; "" when it cannot be converted.
std::string local_time_text(std::time_t t, const char* format);

// t in local time as "YYYY-MM-DD hh:mm:ss +hhmm", or "(unknown time)".
std::string local_time_text(std::time_t t);

// The seconds from the start of the nested loop to the report.
double run_seconds(const run_state_t& state);

}  // namespace peakrisk
