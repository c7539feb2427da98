// The whole run of the program, as main performs it.
#pragma once

#include "peakrisk/program/command_line.hpp"
#include "peakrisk/run/failure.hpp"

namespace peakrisk {

// Runs the program on its command line and returns its exit status; the
// one place where a failure of the program ends it, through fatal_error
// with status 1.
int run_program(int argc, char** argv);

// What the command line asks: the exit status (0, or for several site
// files 1 when one failed), or the failure that ends the program.
outcome<int> run_command(int argc, char** argv);

// One run of args.input_name, a card or one site file, with the whole
// command line for the record: 0 once its outputs are in place (or its
// check is done). A site run writes its summary line to summary_fd when
// that is not -1.
outcome<int> run_input(const command_line& args, int argc, char** argv, int summary_fd);

// --to-site: prints the site file that says exactly what the card says,
// after reading it back; 0.
outcome<int> print_card_as_site(const char* name);

}  // namespace peakrisk
