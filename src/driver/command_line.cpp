/*
 * Turns argv into a command_line: options are read from the front up to the first argument without
 * a leading "--", or just past a bare "--", and the two that remain become INPUT and BATCH. Both
 * are kept as pointers into argv, which must outlive the result.
 */
#include "driver/command_line.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numeric/fatal.hpp"

namespace peakrisk {

namespace {

const char* const usage_text =
    "Usage: peakrisk [--seed T] INPUT BATCH\n"
    "\n"
    "Estimates the risk of a year's peak exposure by a nested Monte Carlo\n"
    "simulation from the set-up and peak record in the file INPUT, and writes\n"
    "the dose-risk, percentile and report files that INPUT names.\n"
    "\n"
    "  INPUT      the input file\n"
    "  BATCH      0 pauses twice for the Return key; any other number runs\n"
    "             without pauses\n"
    "  --seed T   seed the generator from the whole number T instead of the\n"
    "             clock, so that a run can be repeated exactly\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

std::int64_t parse_seed(const char* text) {
  char* end = nullptr;
  // strtoll leaves errno alone on success, so an old ERANGE would refuse a good seed.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // Trailing text as in 12x stops end early; an empty string needs its own test because end then
  // also points at the terminator.
  if (*text == '\0' || *end != '\0' || errno == ERANGE)
    fatal_error("the value of --seed must be a whole number");
  return value;
}

}  // namespace

command_line parse_command_line(int argc, char** argv) {
  command_line result;
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--") == 0) {
      ++i;
      break;
    }
    if (std::strcmp(option, "--help") == 0) {
      std::fputs(usage_text, stdout);
      std::exit(0);
    }
    if (std::strcmp(option, "--version") == 0) {
      std::printf("peakrisk %s\n", PEAKRISK_VERSION);
      std::exit(0);
    }
    if (std::strcmp(option, "--seed") == 0 && i + 1 < argc) {
      // For --seed 5 in 1, argc is 5 and i ends at 3, leaving the two positionals.
      result.seed_time = parse_seed(argv[++i]);
      continue;
    }
    fatal_error("Command Line Failure");
  }
  if (argc - i != 2) fatal_error("Command Line Failure");
  result.input_name = argv[i];
  result.batch_text = argv[i + 1];
  return result;
}

}  // namespace peakrisk
