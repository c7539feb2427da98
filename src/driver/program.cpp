/*
 * Allocates the peak and resample arrays that set_up_run works with, parses the command line, and
 * frees both arrays with the bounds they were allocated with.
 */
#include "driver/program.hpp"

#include "driver/command_line.hpp"
#include "driver/run_state.hpp"
#include "driver/setup.hpp"

namespace peakrisk {

int run_program(int argc, char** argv) {
  run_setup setup;
  setup.peaks = dvector(1, n_peaks);
  setup.resample = dvector(1, n_peaks);

  const command_line args = parse_command_line(argc, argv);
  run_state state;
  set_up_run(args, &state, &setup);

  free_dvector(setup.resample, 1, n_peaks);
  free_dvector(setup.peaks, 1, n_peaks);
  return 0;
}

}  // namespace peakrisk
