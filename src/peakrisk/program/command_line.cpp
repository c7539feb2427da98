#include "peakrisk/program/command_line.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "peakrisk/input/site.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/setup.hpp"

namespace peakrisk {

namespace {

const char* const usage_text =
    "Usage: peakrisk [options] INPUT BATCH\n"
    "       peakrisk [options] SITE.toml...\n"
    "       peakrisk --to-site INPUT\n"
    "\n"
    "Estimates the risk of a year's peak exposure by a nested Monte Carlo\n"
    "simulation from the set-up and peak record in the file INPUT, and writes\n"
    "the dose-risk, percentile and report files that INPUT names.\n"
    "\n"
    "  INPUT      the input file\n"
    "  BATCH      0 pauses twice for the Return key; any other number runs\n"
    "             without pauses\n"
    "  SITE.toml  a site file, which says all that INPUT says and more (any\n"
    "             length of record, units, years, the outputs' names and\n"
    "             folder); always without pauses. Several run one after\n"
    "             another, each with a summary line\n"
    "\n"
    "Options:\n"
    "  --seed T   seed the generator from the whole number T instead of the\n"
    "             clock, so that a run can be repeated exactly\n"
    "  --seed-from-report REPORT\n"
    "             repeat the run that wrote REPORT from this INPUT: find the\n"
    "             clock value that seeded it and seed from that\n"
    "  --threads N  draw on one thread and finish the realizations on N more;\n"
    "             1 (the default) runs on one thread, 0 uses every core; the\n"
    "             results are the same for every N\n"
    "  --full-sort  sort all risks of each realization to find its percentiles\n"
    "             (slower, same results; for verification)\n"
    "  --html FILE  also write a report with charts, readable offline, to FILE\n"
    "  --json FILE  also write what that report shows, as JSON, to FILE\n"
    "  --realizations FILE  also write one CSV line per realization to FILE:\n"
    "             its drawn inputs, its five percentiles and its mean risk\n"
    "  --target R   also state, in the further outputs, how likely a year's risk\n"
    "             is above R and with what confidence (R between 0 and 1; may\n"
    "             be given up to 16 times)\n"
    "  --until-precise TOL  draw more realizations, in order from the same\n"
    "             stream, until every cell of the report's table has an interval\n"
    "             within TOL of its value (0.1: 10 %); the files are those of a\n"
    "             fixed run of the count it stops at\n"
    "  --max-realizations M  the most --until-precise may draw (default: what\n"
    "             memory allows)\n"
    "  --quiet    show no progress bar (standard error shows one where it is a\n"
    "             terminal)\n"
    "  --output-dir DIR  put every output into DIR (created if missing)\n"
    "  --check    read and check the site files, show their set-up, simulate\n"
    "             nothing\n"
    "  --to-site INPUT  print the site file that says what INPUT says\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "\n"
    "The run ends with status 0 when its files are written, 1 when it fails\n"
    "(a message on standard error says why; no output file is then changed),\n"
    "128 + N when signal N stops it (130 for SIGINT, 143 for SIGTERM).\n";

[[noreturn]] void command_line_failure() {
  fatal_error(
      "Command Line Failure\n"
      "usage: peakrisk [options] INPUT BATCH\n"
      "peakrisk --help for more");
}

// A finite number, the whole text of it.
bool parse_number(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  return *text != '\0' && *end == '\0' && std::isfinite(*value);
}

bool parse_whole(const char* text, long long* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtoll(text, &end, 10);
  return *text != '\0' && *end == '\0' && errno != ERANGE;
}

// Where the name of the further output that option asks for goes, if any.
std::optional<std::string>* further_output(const char* option, command_line* result) {
  for (std::size_t k = 0; k < n_outputs; ++k)
    if (output_table[k].option != nullptr &&
        std::strcmp(option, output_table[k].option) == 0)
      return &result->further[k];
  return nullptr;
}

// The site files' part of the command line, kept apart from the rest.

// The options of the site files: a value into the command line's field, or
// a flag set.
struct site_option {
  const char* name;
  const char* command_line::*value;
  bool command_line::*flag;
};

const site_option site_options[] = {
    {"--to-site", &command_line::to_site, nullptr},
    {"--output-dir", &command_line::output_dir, nullptr},
    {"--check", nullptr, &command_line::check},
};

// Takes the option at argv[*i] if it is one of site_options.
bool take_site_option(int argc, char** argv, int* i, command_line* result) {
  for (const site_option& o : site_options) {
    if (std::strcmp(argv[*i], o.name) != 0) continue;
    if (o.flag != nullptr) {
      result->*o.flag = true;
      return true;
    }
    if (*i + 1 >= argc) return false;
    const char* value = argv[++*i];
    if (*value == '\0') fatal_error(std::string("the value of ") + o.name + " is empty");
    result->*o.value = value;
    return true;
  }
  return false;
}

// Takes the positional arguments argv[i..] when they are site files, or
// none after --to-site; false leaves them to the card's form.
bool take_sites(int argc, char** argv, int i, command_line* result) {
  if (result->to_site != nullptr) {
    if (argc != i) command_line_failure();
    if (result->check) fatal_error("--check and --to-site cannot be given together");
    return true;
  }
  bool all = argc > i;
  for (int k = i; k < argc; ++k) all = all && is_site_name(argv[k]);
  if (all) {
    result->sites.assign(argv + i, argv + argc);
    result->input_name = argv[i];
    return true;
  }
  if (argc - i == 2 && is_site_name(argv[i]))
    fatal_error(std::string(argv[i]) +
                " is a site file (its name ends in .toml), which takes no batch flag: "
                "peakrisk [options] SITE.toml");
  if (result->check) fatal_error("--check takes site files (NAME.toml)");
  return false;
}

}  // namespace

command_line parse_command_line(int argc, char** argv) {
  command_line result;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--") == 0) {
      ++i;
      break;
    }
    if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
      std::fputs(usage_text, stdout);
      std::exit(0);
    }
    if (std::strcmp(option, "--version") == 0 || std::strcmp(option, "-V") == 0) {
      std::printf("peakrisk %s\n", PEAKRISK_VERSION);
      std::exit(0);
    }
    long long value = 0;
    if (std::strcmp(option, "--seed") == 0 && i + 1 < argc) {
      if (!parse_whole(argv[++i], &value))
        fatal_error("the value of --seed must be a whole number");
      result.seed_time = value;
      continue;
    }
    if (std::strcmp(option, "--threads") == 0 && i + 1 < argc) {
      if (!parse_whole(argv[++i], &value) || value < 0 || value > 1024)
        fatal_error("the value of --threads must be a whole number from 0 to 1024");
      result.threads = static_cast<std::int32_t>(value);
      continue;
    }
    std::optional<std::string>* name = further_output(option, &result);
    if (name != nullptr && i + 1 < argc) {
      *name = argv[++i];
      continue;
    }
    if (std::strcmp(option, "--full-sort") == 0) {
      result.full_sort = true;
      continue;
    }
    double number = 0.0;
    if (std::strcmp(option, "--target") == 0 && i + 1 < argc) {
      if (!parse_number(argv[++i], &number) || !(number > 0.0 && number < 1.0))
        fatal_error("the value of --target must be a risk between 0 and 1");
      if (result.targets.size() == static_cast<std::size_t>(max_targets))
        fatal_error("at most " + std::to_string(max_targets) + " targets can be given");
      result.targets.push_back(number);
      continue;
    }
    if (std::strcmp(option, "--until-precise") == 0 && i + 1 < argc) {
      if (!parse_number(argv[++i], &number) || !(number > 0.0 && number <= 1.0))
        fatal_error(
            "the value of --until-precise must be a share of the cell's value, "
            "above 0 and at most 1 (0.1 for 10 %)");
      result.until_precise = number;
      continue;
    }
    if (std::strcmp(option, "--max-realizations") == 0 && i + 1 < argc) {
      if (!parse_whole(argv[++i], &value) || value < min_outer || value > 2147483647)
        fatal_error("the value of --max-realizations must be a whole number from " +
                    std::to_string(min_outer) + " to 2147483647");
      result.max_realizations = static_cast<std::int32_t>(value);
      continue;
    }
    if (std::strcmp(option, "--quiet") == 0) {
      result.quiet = true;
      continue;
    }
    if (std::strcmp(option, "--seed-from-report") == 0 && i + 1 < argc) {
      result.seed_report = argv[++i];
      continue;
    }
    if (take_site_option(argc, argv, &i, &result)) continue;
    command_line_failure();
  }
  const bool sites = take_sites(argc, argv, i, &result);
  if (!sites && argc - i != 2) command_line_failure();
  if (result.seed_time && result.seed_report != nullptr)
    fatal_error("--seed and --seed-from-report cannot be given together");
  if (result.max_realizations > 0 && !result.until_precise)
    fatal_error("--max-realizations goes with --until-precise");
  if (sites) return result;
  result.input_name = argv[i];
  result.batch_text = argv[i + 1];
  return result;
}

}  // namespace peakrisk
