/*
 * Turns the program's argument words into one command_line record, or into a refusal whose text
 * says what is wrong. A static table holds a row per option, and the parser looks each option word
 * up there, finds its value and hands it to the row's take function, which checks it and writes it
 * into the record. Checks that involve several options, and the choice between the INPUT BATCH,
 * site file and --to-site forms, wait until the words have been read. Nothing is opened or run
 * here: the record only carries the request on.
 */
#include "peakrisk/program/command_line.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "peakrisk/input/site.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

// The limits quoted in this text are literals, while the checks below use seed_time_limit,
// max_targets and min_outer for theirs. A change to a limit or to the option table therefore needs
// this text changed by hand.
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
    "Options (before INPUT or SITE.toml; -- ends them; --opt=value as well as\n"
    "--opt value):\n"
    "  --seed T   seed the generator from the whole number T (-2^60 to 2^60)\n"
    "             instead of the clock, so that a run can be repeated exactly\n"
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

namespace {

// For mistakes in the form of the command line, which the usage lines help to mend. A value that
// does not fit its option is refused with a bare failure instead.
failure usage_failure(const std::string& what) {
  return failure{
      "Command Line Failure\n"
      "usage: peakrisk [options] INPUT BATCH\n"
      "peakrisk --help for more\n" +
      what};
}

// The whole number of text in *value; false when text is not one. A whole
// number beyond the 64-bit range is one, flagged in *in_range.
bool parse_whole(const char* text, long long* value, bool* in_range) {
  // Steps over one sign, so that the test below sees digits only; strtoll still gets the text with
  // its sign.
  const char* digits = text + (*text == '+' || *text == '-');
  // Stricter than strtoll, which would skip leading blanks and stop quietly at the first other
  // character: "", "-", " 5" and "5x" are all refused here.
  if (*digits == '\0' || std::strspn(digits, "0123456789") != std::strlen(digits))
    return false;
  // strtoll tells an overflow from a true limit value only through errno, and it does not clear an
  // old error itself.
  errno = 0;
  *value = std::strtoll(text, nullptr, 10);
  *in_range = errno != ERANGE;
  // True for an overflowing number too, with *value clamped to the nearest 64-bit limit, so
  // callers must also look at in_range.
  return true;
}

std::string take_seed(const char* text, command_line& c) {
  long long value = 0;
  bool in_range = false;
  if (!parse_whole(text, &value, &in_range))
    return "the value of --seed must be a whole number";
  // The refusal quotes the text and not the number: 9223372036854775808 has been clamped to
  // 9223372036854775807 by now, which the user never typed.
  if (!in_range || value < -seed_time_limit || value > seed_time_limit)
    return "the value of --seed, " + peakrisk::quoted(text) +
           ", lies outside the seeds from " + std::to_string(-seed_time_limit) + " to " +
           std::to_string(seed_time_limit) + " (-2^60 to 2^60)";
  c.seed_time = value;
  return {};
}

// A finite number, the whole text of it.
bool parse_number(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  // An empty text needs its own test, because strtod then leaves end at the start, where *end is
  // already the terminator. Text such as "0.1x" leaves *end at "x", and "inf", "nan" or an
  // overflowing "1e999" fails isfinite.
  return *text != '\0' && *end == '\0' && std::isfinite(*value);
}

std::string take_target(const char* text, command_line& c) {
  double number = 0.0;
  // Both ends are excluded: 0 and 1 themselves are refused.
  if (!parse_number(text, &number) || !(number > 0.0 && number < 1.0))
    return "the value of --target must be a risk between 0 and 1";
  // Tested before the push, so the list never grows beyond max_targets.
  if (c.targets.size() == static_cast<std::size_t>(max_targets))
    return "at most " + std::to_string(max_targets) + " targets can be given";
  c.targets.push_back(number);
  return {};
}

std::string take_precision(const char* text, command_line& c) {
  double number = 0.0;
  // Unlike a target, a share of exactly 1 is accepted.
  if (!parse_number(text, &number) || !(number > 0.0 && number <= 1.0))
    return "the value of --until-precise must be a share of the cell's value, above 0 "
           "and "
           "at most 1 (0.1 for 10 %)";
  c.until_precise = number;
  return {};
}

std::string take_max_realizations(const char* text, command_line& c) {
  long long value = 0;
  bool in_range = false;
  // The upper bound is the largest 32-bit signed value, which keeps the cast below from changing
  // the number.
  if (!parse_whole(text, &value, &in_range) || !in_range || value < min_outer ||
      value > 2147483647)
    return "the value of --max-realizations must be a whole number from " +
           std::to_string(min_outer) + " to 2147483647";
  c.max_realizations = static_cast<std::int32_t>(value);
  return {};
}

// A value that must name something: not empty.
std::string take_name(const char* option, const char* text, const char** into) {
  // Only the pointer is stored, not a copy, so the text must outlive the record that into belongs
  // to.
  if (*text == '\0') return std::string("the value of ") + option + " is empty";
  *into = text;
  return {};
}

std::string take_threads(const char* text, command_line& c) {
  long long value = 0;
  bool in_range = false;
  if (!parse_whole(text, &value, &in_range) || !in_range || value < 0 || value > 1024)
    return "the value of --threads must be a whole number from 0 to 1024";
  c.threads = static_cast<std::int32_t>(value);
  return {};
}

// What the parser needs to know of an option. It reads needs to decide whether to consume a value,
// and quotes it in the message when the value is missing.
struct option_row {
  const char* name;        // "--seed"
  const char* short_name;  // "-h"; null when there is none
  const char* needs;       // what the value must be; null: the option takes none
  // Stores the value (null for an option without one); the refusal, empty
  // when it fits.
  std::function<std::string(const char* value, command_line& c)> take;
  bool repeatable = false;  // may be given more than once
};

// Every option; the further outputs' rows come from the table of outputs.
const std::vector<option_row>& option_table() {
  // Built once, on the first call, and constant afterwards. The parser keeps pointers to rows and
  // compares them, so the rows must not move.
  static const std::vector<option_row> table = [] {
    std::vector<option_row> rows = {
        {"--help", "-h", nullptr,
         [](const char*, command_line& c) {
           c.asked = command_line::request::help;
           return std::string();
         }},
        {"--version", "-V", nullptr,
         [](const char*, command_line& c) {
           c.asked = command_line::request::version;
           return std::string();
         }},
        {"--seed", nullptr, "a whole number", take_seed},
        {"--seed-from-report", nullptr, "the name of a report file",
         [](const char* value, command_line& c) {
           c.seed_report = value;
           return std::string();
         }},
        {"--threads", nullptr, "a whole number from 0 to 1024", take_threads},
        {"--full-sort", nullptr, nullptr,
         [](const char*, command_line& c) {
           c.full_sort = true;
           return std::string();
         }},
        {"--target", nullptr, "a risk between 0 and 1", take_target, true},
        {"--until-precise", nullptr, "a share of a cell's value (0.1 for 10 %)",
         take_precision},
        {"--max-realizations", nullptr, "a whole number", take_max_realizations},
        {"--quiet", nullptr, nullptr,
         [](const char*, command_line& c) {
           c.quiet = true;
           return std::string();
         }},
        // The site files' options.
        {"--output-dir", nullptr, "the name of a folder",
         [](const char* value, command_line& c) {
           // The lambda binds the option's name and its field, so that take_name can serve several
           // options.
           return take_name("--output-dir", value, &c.output_dir);
         }},
        {"--check", nullptr, nullptr,
         [](const char*, command_line& c) {
           c.check = true;
           return std::string();
         }},
        {"--to-site", nullptr, "the name of an input file",
         [](const char* value, command_line& c) {
           return take_name("--to-site", value, &c.to_site);
         }},
    };
    // Outputs whose option is null get no row, and so cannot be asked for here.
    for (std::size_t k = 0; k < n_outputs; ++k)
      if (output_table[k].option != nullptr)
        rows.push_back({output_table[k].option, nullptr, "a file name",
                        [k](const char* value, command_line& c) {
                          // k is captured by value because the row outlives the loop. The
                          // assignment copies the name into a std::string, unlike the options that
                          // keep a pointer.
                          c.further[k] = value;
                          return std::string();
                        }});
    return rows;
  }();
  return table;
}

// Matches whole names only, so an abbreviation such as "--se" is unknown. The result points into
// the static table and stays valid.
const option_row* find_option(std::string_view name) {
  for (const option_row& row : option_table())
    if (name == row.name || (row.short_name != nullptr && name == row.short_name))
      return &row;
  return nullptr;
}

// What is wrong with positional arguments that are not INPUT and BATCH.
std::string positional_mistake(const std::vector<const char*>& words) {
  if (words.empty()) return "INPUT and BATCH are missing";
  if (words.size() == 1) return "BATCH is missing after INPUT";
  // Starts after INPUT itself. For "in.txt 1 --seed=5" the third word is cut at "=" to "--seed",
  // which the table knows, so the message speaks of the order of words and not of their number.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (find_option(word.substr(0, word.find('='))) != nullptr)
      return "options go before INPUT: " + escaped(word) + " follows it";
  }
  // words[2] exists because the caller comes here only when the count is not two, and counts of
  // zero and one have returned above.
  return "more arguments than INPUT and BATCH: " + peakrisk::quoted(words[2]) +
         " follows BATCH";
}

}  // namespace

// The record keeps pointers into argv for its names, so argv must outlive it.
outcome<command_line> parse_command_line(int argc, char** argv) {
  command_line result;
  std::vector<const char*> positional;
  std::vector<const option_row*> given;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    // A lone "-" counts as positional, and so does an empty word.
    if (options_end || !positional.empty() || word[0] != '-' || word[1] == '\0') {
      positional.push_back(word);
      continue;
    }
    // This "--" is dropped; a second one is positional, since options_end is then set.
    if (std::strcmp(word, "--") == 0) {
      options_end = true;
      continue;
    }
    // "--name=value": the name up to the first "=".
    const std::string_view whole = word;
    // Only long options split at "=", so "-h=1" is looked up whole and is unknown. With no "=" the
    // npos makes substr below take the whole word.
    const std::size_t equals = whole.starts_with("--") ? whole.find('=') : whole.npos;
    const std::string_view name = whole.substr(0, equals);
    const option_row* row = find_option(name);
    if (row == nullptr) return usage_failure("unknown option " + escaped(name));
    // Compares rows, not spellings, so "--seed=1 --seed 2" counts as a repeat.
    for (const option_row* seen : given)
      if (seen == row && !row->repeatable)
        return usage_failure(std::string(row->name) + " given twice");
    given.push_back(row);
    const char* value = nullptr;
    if (row->needs == nullptr) {
      // Tests for the "=" and not for text after it, so "--quiet=" is refused as well as
      // "--quiet=1".
      if (equals != whole.npos)
        return usage_failure(std::string(row->name) + " takes no value");
    } else if (equals != whole.npos) {
      // In "--seed=5" the "=" is at 6, so the value starts at word + 7. Only the first "=" splits:
      // "--json=a=b" names the file "a=b".
      value = word + equals + 1;
    } else if (i + 1 < argc) {
      // The next word is taken even when it starts with "-", which lets "--seed -5" work.
      // Advancing i keeps the loop from reading it again as an option.
      value = argv[++i];
    } else {
      return usage_failure(std::string(row->name) + " needs " + row->needs);
    }
    if (std::string refusal = row->take(value, result); !refusal.empty())
      return failure{refusal};
    // Help and version win at once: later words are not looked at and the checks below are
    // skipped, though a mistake before them has already been refused.
    if (result.asked != command_line::request::run) return result;
  }
  // Options may come in any order, so pairs can be judged only after the loop.
  if (result.seed_time && result.seed_report != nullptr)
    return failure{"--seed and --seed-from-report cannot be given together"};
  // 0 is the field's default and stands for an option not given.
  if (result.max_realizations > 0 && !result.until_precise)
    return failure{"--max-realizations goes with --until-precise"};
  // The site files' forms: --to-site alone, or site files only.
  if (result.to_site != nullptr) {
    if (!positional.empty())
      return usage_failure("--to-site takes no further arguments: " +
                           peakrisk::quoted(positional[0]) + " follows it");
    if (result.check) return failure{"--check and --to-site cannot be given together"};
    return result;
  }
  // Starts false when there are no words; otherwise the loop would leave it true and positional[0]
  // below would read an empty vector.
  bool all_sites = !positional.empty();
  for (const char* word : positional) all_sites = all_sites && is_site_name(word);
  if (all_sites) {
    result.sites = positional;
    // batch_text stays null in this form, as it does after --to-site.
    result.input_name = positional[0];
    return result;
  }
  // Must come before the count check: "a.toml 1" has two words and would otherwise pass as INPUT
  // and BATCH.
  if (positional.size() == 2 && is_site_name(positional[0]))
    return failure{std::string(positional[0]) +
                   " is a site file (its name ends in .toml), which takes no batch flag: "
                   "peakrisk [options] SITE.toml"};
  // The site file form has returned by now. Coming before the count check, this also answers a
  // bare "--check" with its own message instead of "INPUT and BATCH are missing".
  if (result.check) return failure{"--check takes site files (NAME.toml)"};
  if (positional.size() != 2) return usage_failure(positional_mistake(positional));
  result.input_name = positional[0];
  // Kept as text; its number is not checked here.
  result.batch_text = positional[1];
  return result;
}

}  // namespace peakrisk
