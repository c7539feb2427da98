/*
 * Passes the command line to run_program and returns its result as the exit status.
 */
#include "peakrisk/program/program.hpp"

int main(int argc, char** argv) {
  return peakrisk::run_program(argc, argv);
}
