// The whole run of the program, as main performs it.
#pragma once

namespace peakrisk {

// Runs the program on its command line and returns its exit status (0); every
// failure ends the process through fatal_error with status 1.
int run_program(int argc, char** argv);

}  // namespace peakrisk
