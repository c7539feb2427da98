// The run's set-up: input file, output files, echo and the sorted record.
#pragma once

#include "peakrisk/driver/command_line.hpp"
#include "peakrisk/driver/run_state.hpp"

namespace peakrisk {

// Opens the input file, reads and checks its 49 items into state->setup,
// creates the three output files and the further outputs that args asks
// for (their files in state), echoes the set-up and pauses twice in
// interactive mode. On return the peaks are sorted ascending and their mean
// and variance are set.
void set_up_run(const command_line& args, run_state_t* state);

}  // namespace peakrisk
