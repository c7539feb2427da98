// One run of peakrisk in-process: the text of an input file in, the bytes
// of every output, of the console and of the diagnostics out.
//
// run() never ends the process, never reads the keyboard, touches no file
// and no signal, and is re-entrant: calls on several threads at once, with
// different inputs, give exactly the bytes that as many separate program
// runs give (the times the outputs record aside). It runs in batch mode.
//
// The input is a card, or a site file (input/site.hpp) when input_name ends
// in ".toml": then every output is written, each under the name its
// [outputs] table gives or the default (input_name's stem with the output's
// extension), as the file gives it; the outputs' folder is the program's
// business and means nothing here. The options' names below override the
// file's.
//
// Every field is checked as the command line checks its option (the plan,
// engine/plan.hpp): a bad request gives the program's status for it (1)
// and its message, naming the option and what it may be, and the run does
// not start.
#pragma once

#include "peakrisk/engine/request.hpp"

namespace peakrisk {

run_result run(const run_request& request);

}  // namespace peakrisk
