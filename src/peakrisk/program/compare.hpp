// --compare: the JSON results of earlier runs read back and put side by
// side, on one page (--html) and in one JSON (--json), written as a run's
// outputs are: all or nothing.
#pragma once

#include "peakrisk/program/command_line.hpp"
#include "peakrisk/run/failure.hpp"

namespace peakrisk {

// The comparison of args.compared: 0 once its outputs are in place. A file
// that cannot be read or is not the JSON results of a peakrisk run is
// refused by name, before anything is written.
outcome<int> run_comparison(const command_line& args);

}  // namespace peakrisk
