// Several site files in one command: one after another, each all or nothing
// on its own.
//
// Before any runs, the outputs of every site file are checked against each
// other's and against the site files: two runs that would write one file, or
// a run that would write over another's site file, refuse the command.
//
// Each runs in a process of its own (the atomic commit and its signal
// handlers are the process's), with its console set aside unless it is a
// check; the program prints one line per site file on standard output (its
// summary, or how it failed) and goes on with the next. Every stopping
// signal that is not ignored is passed to the site file's run in progress,
// which removes what it has begun; the program then stops, killed by the
// same signal. An ignored one stays ignored in every run; a run whose
// program is killed stops on its own (SIGTERM) and removes what it began.
#pragma once

#include "peakrisk/program/command_line.hpp"

namespace peakrisk {

// Runs every site file of args.sites: 0 when every one succeeded, else 1.
// In each child, the outcome of its run, which ends the child's program.
outcome<int> run_sites(const command_line& args, int argc, char** argv);

}  // namespace peakrisk
