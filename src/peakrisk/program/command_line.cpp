/*
 * Turns argv into a command_line, or into the failure that says why it cannot, and builds the
 * --help text. Both jobs read one static table of option rows: the parser looks a word up there
 * and calls the row's take function, which checks the value and stores it in the result, while the
 * help walks the same rows for names and text. Parsing runs in two stages: a loop sorts words into
 * options and positional arguments, then the checks after it decide which form of command was
 * given. Those checks need the whole line, since options that exclude each other may come in
 * either order.
 */
#include "peakrisk/program/command_line.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

#include "peakrisk/engine/outputs.hpp"
#include "peakrisk/input/rules.hpp"
#include "peakrisk/input/site.hpp"
#include "peakrisk/run/statistics.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

// For mistakes in the form of the command line. The fixed text supplies three lines and what
// becomes the fourth, so callers pass a single line without a newline. Values that are refused,
// and options that exclude each other, return a plain failure without the usage lines.
failure usage_failure(const std::string& what) {
  return failure{
      "Command Line Failure\n"
      "usage: peakrisk [options] INPUT BATCH\n"
      "peakrisk --help for more\n" +
      what};
}

// The whole number of text in *value (saturated beyond the 64-bit range,
// where every rule refuses it); false when text is not one.
bool parse_whole(const char* text, std::int64_t* value) {
  // Steps over at most one sign, since the bool adds 0 or 1 to the pointer. The test below then
  // demands digits to the end, which refuses forms strtoll alone would let through or cut short: "
  // 5", "5x", "1e3" and "+-5" all fail, and so does a lone "-".
  const char* digits = text + (*text == '+' || *text == '-');
  if (*digits == '\0' || std::strspn(digits, "0123456789") != std::strlen(digits))
    return false;
  errno = 0;
  *value = std::strtoll(text, nullptr, 10);
  return true;
}

// A finite number, the whole text of it.
bool parse_number(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  // Three tests for three cases: an empty text leaves end at its terminator and would otherwise
  // pass as 0, "0.1x" stops at the x, and strtod reads "inf", "nan" and an overflowing "1e999"
  // without complaint, so isfinite must refuse them.
  return *text != '\0' && *end == '\0' && std::isfinite(*value);
}

// The refusal of a value that is not what its option takes.
failure not_a(const char* option, const char* what) {
  return failure{std::string("the value of ") + option + " must be " + what};
}

// A whole number that keeps its rule, shown as given.
step_result take_ruled_whole(const char* option, rule r, const char* text,
                             std::int64_t* value) {
  if (!parse_whole(text, value)) return not_a(option, "a whole number");
  // By now *value is already written, even if the rule refuses it. Callers therefore read a local
  // variable and copy it into the command line only when the result is empty.
  return check_whole(r, *value, option, text);
}

// A number that keeps its rule, shown as given.
step_result take_ruled_number(const char* option, rule r, const char* what,
                              const char* text, double* value) {
  if (!parse_number(text, value)) return not_a(option, what);
  return check_number(r, *value, option, text);
}

// A value that must name something: not empty.
step_result take_name(const char* option, const char* what, const char* text,
                      const char** into) {
  // On refusal *into keeps its old value. On success it receives the pointer itself, not a copy,
  // so the name lives as long as the argument it came from.
  if (*text == '\0')
    return failure{std::string("the ") + what + " of " + option + " is empty"};
  *into = text;
  // An empty step_result means success and a filled one holds the refusal. So "if (f)" is the
  // failure branch here and in the rows below.
  return std::nullopt;
}

// One option as both the parser and the help see it. Adding a row is enough for an option to be
// recognised, checked for repetition and listed by --help.
struct option_row {
  const char* name;        // "--seed"
  const char* short_name;  // "-h"; null when there is none
  // This field decides how the parser reads the option: null makes "--opt=value" an error and
  // passes null to take; otherwise a value must follow.
  const char* value;       // the value's name in the usage ("T"); null: takes none
  // Must not be null where value is set: the parser appends it to a string when the command line
  // ends before the value.
  const char* needs;       // what the value must be, as "--seed needs a whole number"
  const char* help;        // its lines in --help, each after the first indented
  // Stores the value (null for an option without one), or refuses it.
  std::function<step_result(const char* value, command_line& c)> take;
  bool repeatable = false;  // may be given more than once
};

// Returns the empty result so that a row's lambda can set its flag and report success in one
// expression.
step_result flag(bool* into) {
  *into = true;
  return std::nullopt;
}

// Every option, in the order --help and the manual list them; the further
// outputs' rows come from the table of outputs.
const std::vector<option_row>& option_table() {
  // Built on the first call and kept from then on. The rows must not move afterwards: find_option
  // hands out pointers into this vector, and the parser compares those pointers to recognise an
  // option given twice.
  static const std::vector<option_row> table = [] {
    std::vector<option_row> rows = {
        {"--seed", nullptr, "T", "a whole number",
         "seed the generator from the whole number T (-2^60 to 2^60)\n"
         "instead of the clock, so that a run can be repeated exactly",
         [](const char* v, command_line& c) {
           std::int64_t t = 0;
           step_result f = take_ruled_whole("--seed", rule::seed, v, &t);
           if (!f) c.run.seed_time = t;
           return f;
         }},
        {"--seed-from-report", nullptr, "REPORT", "the name of a report file",
         "repeat the run that wrote REPORT from this INPUT: find the\n"
         "clock value that seeded it and seed from that",
         [](const char* v, command_line& c) {
           c.seed_report = v;
           return step_result();
         }},
        {"--threads", nullptr, "N", "a whole number from 0 to 1024",
         "draw on one thread and finish the realizations on N more;\n"
         "1 (the default) runs on one thread, 0 uses every core; the\n"
         "results are the same for every N",
         [](const char* v, command_line& c) {
           std::int64_t n = 0;
           step_result f = take_ruled_whole("--threads", rule::threads, v, &n);
           // The narrowing comes after the rule has accepted the number. Cast earlier, a large
           // 64-bit value could wrap to a small thread count that looks valid.
           if (!f) c.run.threads = static_cast<std::int32_t>(n);
           return f;
         }},
        {"--full-sort", nullptr, nullptr, nullptr,
         "sort all risks of each realization to find its percentiles\n"
         "(slower, same results; for verification)",
         [](const char*, command_line& c) { return flag(&c.run.full_sort); }},
        {"--quiet", nullptr, nullptr, nullptr,
         "show no progress bar (standard error shows one where it is a\n"
         "terminal)",
         [](const char*, command_line& c) { return flag(&c.quiet); }},
    };
    // Read by k - n_classic, so it needs one text for each further output, in the order of
    // output_table. An output added there without a text here would read past the end of this
    // array.
    const char* further_help[] = {
        "also write a report with charts, readable offline, to FILE",
        "also write what that report shows, as JSON, to FILE",
        "also write one CSV line per realization to FILE: its drawn\n"
        "inputs, its five percentiles and its mean risk"};
    // Each lambda captures k by value because it runs during parsing, long after this loop has
    // ended.
    for (std::size_t k = n_classic; k < n_outputs; ++k)
      rows.push_back({output_table[k].option, nullptr, "FILE", "a file name",
                      further_help[k - n_classic], [k](const char* v, command_line& c) {
                        const char* name = nullptr;
                        step_result f =
                            take_name(output_table[k].option, "file name", v, &name);
                        // Keys other than "html" and "json" fall through to the realizations name,
                        // so a further output with a new key needs its own branch here.
                        const std::string key = output_table[k].key;
                        std::string& into = key == "html"   ? c.run.html
                                            : key == "json" ? c.run.json
                                                            : c.run.realizations;
                        if (!f) into = name;
                        return f;
                      }});
    // Kept apart from the first rows so that the further outputs land between --quiet and --target
    // in the help.
    const std::vector<option_row> rest = {
        {"--target", nullptr, "R", "a risk between 0 and 1",
         "also state, in the further outputs, how likely a year's risk\n"
         "is above R and with what confidence (R between 0 and 1; may\n"
         "be given up to 16 times)",
         [](const char* v, command_line& c) {
           double r = 0.0;
           if (step_result f = take_ruled_number("--target", rule::target,
                                                 "a risk between 0 and 1", v, &r))
             return f;
           // Stored before the count is checked, so the size includes this value: a 17th target is
           // judged as 17. The extra entry does no harm, as a refusal here discards the whole
           // result.
           c.run.targets.push_back(r);
           return check_target_count(c.run.targets.size(), "--target");
         },
         true},
        {"--until-precise", nullptr, "TOL", "a share of a cell's value (0.1 for 10 %)",
         "draw more realizations, in order from the same stream, until\n"
         "every cell of the report's table has an interval within TOL of\n"
         "its value (0.1: 10 %); the files are those of a fixed run of\n"
         "the count it stops at",
         [](const char* v, command_line& c) {
           double tol = 0.0;
           step_result f = take_ruled_number(
               "--until-precise", rule::precision,
               "a share of a cell's value, above 0 and at most 1 (0.1 for 10 %)", v,
               &tol);
           if (!f) c.run.until_precise = tol;
           return f;
         }},
        {"--max-realizations", nullptr, "M", "a whole number",
         "the most --until-precise may draw (default 100000)",
         [](const char* v, command_line& c) {
           std::int64_t m = 0;
           step_result f =
               take_ruled_whole("--max-realizations", rule::max_realizations, v, &m);
           if (!f) c.run.max_realizations = static_cast<std::int32_t>(m);
           return f;
         }},
        {"--family", nullptr, "NAME", "the name of a family",
         "draw each year's peak from the family NAME fitted to each\n"
         "resample of the record: empirical-tail (the default: the record\n"
         "with its exponential tail), lognormal, weibull, gumbel or gev",
         [](const char* v, command_line& c) {
           // An outcome is true on success, the reverse of a step_result, hence the turned test
           // and the conversion on return. What is stored is the name as typed, not the family the
           // check returned.
           const outcome<family> f = check_family(v, "--family", quoted(v));
           if (f) c.run.family = v;
           return f ? step_result() : step_result(f.error());
         }},
        {"--decision-statistic", nullptr, "K", "a statistic's key",
         "state the decision for the statistic K of the years: p5, p25,\n"
         "p50, p75, p95 (the default) or mean",
         [](const char* v, command_line& c) {
           const outcome<statistic> k = check_statistic_key(v, "--decision-statistic");
           // Again an outcome, so "not k" is the refusal. The key is stored as text once it is
           // known to name a statistic.
           if (!k) return step_result(k.error());
           c.run.decision_statistic = v;
           return step_result();
         }},
        {"--scale", nullptr, "X", "a positive factor",
         "multiply every peak by X before the run, for a scenario (0.8:\n"
         "what if the peaks fall by 20 %)",
         [](const char* v, command_line& c) {
           double x = 0.0;
           step_result f =
               take_ruled_number("--scale", rule::scale, "a positive factor", v, &x);
           if (!f) c.run.scale = x;
           return f;
         }},
        {"--summary", nullptr, nullptr, nullptr,
         "end a card's console with the answer, as a site file's does",
         [](const char*, command_line& c) { return flag(&c.run.summary); }},
        // The site files' options.
        {"--output-dir", nullptr, "DIR", "the name of a folder",
         "put every output into DIR (created if missing)",
         [](const char* v, command_line& c) {
           return take_name("--output-dir", "value", v, &c.output_dir);
         }},
        {"--outputs-anywhere", nullptr, nullptr, nullptr,
         "let a site file name outputs outside its folder (absolute\n"
         "names, names that climb out with ..)",
         [](const char*, command_line& c) { return flag(&c.run.outputs_anywhere); }},
        {"--check", nullptr, nullptr, nullptr,
         "read and check the site files, show their set-up, simulate\n"
         "nothing",
         [](const char*, command_line& c) { return flag(&c.check); }},
        {"--compare", nullptr, nullptr, nullptr,
         "put the JSON results of earlier runs, given in place of INPUT,\n"
         "side by side on one page (--html) and in one JSON (--json)",
         [](const char*, command_line& c) { return flag(&c.compare); }},
        {"--to-site", nullptr, "INPUT", "the name of an input file",
         "print the site file that says what INPUT says",
         [](const char* v, command_line& c) {
           return take_name("--to-site", "value", v, &c.to_site);
         }},
        {"--help", "-h", nullptr, nullptr, "show this text",
         [](const char*, command_line& c) {
           // Does no printing itself. The parser sees that asked has changed and returns at once.
           c.asked = command_line::request::help;
           return step_result();
         }},
        {"--version", "-V", nullptr, nullptr, "show the version",
         [](const char*, command_line& c) {
           c.asked = command_line::request::version;
           return step_result();
         }},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
  }();
  return table;
}

// Matches whole names, so an abbreviation such as "--thr" is not found. Gives null for an unknown
// name; otherwise the pointer stays valid, as it points into the static table.
const option_row* find_option(std::string_view name) {
  for (const option_row& row : option_table())
    if (name == row.name || (row.short_name != nullptr && name == row.short_name))
      return &row;
  return nullptr;
}

// What is wrong with positional arguments that are not INPUT and BATCH.
std::string positional_mistake(const std::vector<const char*>& words) {
  // Must not be called with exactly two words: the last return reads words[2], which exists only
  // because sizes 0 and 1 have returned and the caller has ruled out 2.
  if (words.empty()) return "INPUT and BATCH are missing";
  if (words.size() == 1) return "BATCH is missing after INPUT";
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view word = words[i];
    // Cuts at the first "=" so that "--threads=4" is recognised as --threads; without one, find
    // gives npos and the whole word is looked up. For "run.inp 1 --quiet" this gives the more
    // helpful message that options go before INPUT.
    if (find_option(word.substr(0, word.find('='))) != nullptr)
      return "options go before INPUT: " + escaped(word) + " follows it";
  }
  return "more arguments than INPUT and BATCH: " + peakrisk::quoted(words[2]) +
         " follows BATCH";
}

}  // namespace

std::string usage_text() {
  std::string t =
      "Usage: peakrisk [options] INPUT BATCH\n"
      "       peakrisk [options] SITE.toml...\n"
      "       peakrisk --to-site INPUT\n"
      "       peakrisk --compare RESULTS.json... --html FILE [--json FILE]\n"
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
      "  RESULTS.json  the JSON results of earlier runs (--compare)\n"
      "\n"
      "Options (before INPUT; anywhere among site files; -- ends them;\n"
      "--opt=value as well as --opt value):\n";
  for (const option_row& row : option_table()) {
    std::string names = "  ";
    if (row.short_name != nullptr) names += std::string(row.short_name) + ", ";
    names += row.name;
    if (row.value != nullptr) names += std::string(" ") + row.value;
    // The help at its column, beside the names where they leave room for
    // two blanks, else from the next line.
    constexpr std::size_t column = 13;
    std::string_view help = row.help;
    // Names of up to 11 characters, indent included, share a line with their help. "  --seed T"
    // has 10 and is padded with 3 blanks to column 13; "  --threads N" has 13, so its help starts
    // on the next line.
    if (names.size() + 2 > column)
      t += names + "\n" + std::string(column, ' ');
    else
      t += names + std::string(column - names.size(), ' ');
    // Takes one line of help per turn. The first needs no indent, because the cursor already
    // stands at the column.
    for (bool first = true; !help.empty(); first = false) {
      const std::size_t end = help.find('\n');
      if (!first) t += std::string(column, ' ');
      t += std::string(help.substr(0, end)) + "\n";
      // The last line has no newline, so end is npos and help must be emptied explicitly: npos + 1
      // wraps to 0, which would keep the whole text and loop forever.
      help = end == help.npos ? std::string_view() : help.substr(end + 1);
    }
  }
  t += "\n"
       "The run ends with status 0 when its files are written, 1 when it fails\n"
       "(a message on standard error says why; no output file is then changed),\n"
       "128 + N when signal N stops it (130 for SIGINT, 143 for SIGTERM).\n";
  return t;
}

outcome<command_line> parse_command_line(int argc, char** argv) {
  command_line result;
  std::vector<const char*> positional;
  // Rows already used, by address, so "--seed 1 --seed=2" counts as a repetition whatever the
  // spelling.
  std::vector<const option_row*> given;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    // From a card's INPUT on every word is positional; among site files,
    // where no batch flag follows, options may stand anywhere.
    const bool after_card =
        !positional.empty() && !is_site_name(positional[0]) && !result.compare;
    // An empty word and a lone "-" are positional too. The card test is made anew for each word:
    // after "run.inp", "-2" is a batch flag, while after "a.toml", "--quiet" is still an option.
    // --compare lifts the card rule only once it has been read, so it must come before the first
    // JSON name.
    if (options_end || after_card || word[0] != '-' || word[1] == '\0') {
      positional.push_back(word);
      continue;
    }
    if (std::strcmp(word, "--") == 0) {
      // The marker itself is dropped. Any later word is positional, including a second "--".
      options_end = true;
      continue;
    }
    // "--name=value": the name up to the first "=".
    const std::string_view whole = word;
    // Only long options are split at "=". A word such as "-h=x" is looked up whole and refused as
    // unknown.
    const std::size_t equals = whole.starts_with("--") ? whole.find('=') : whole.npos;
    const std::string_view name = whole.substr(0, equals);
    const option_row* row = find_option(name);
    if (row == nullptr) return usage_failure("unknown option " + escaped(name));
    for (const option_row* seen : given)
      if (seen == row && !row->repeatable)
        return usage_failure(std::string(row->name) + " given twice");
    given.push_back(row);
    const char* value = nullptr;
    if (row->value == nullptr) {
      if (equals != whole.npos)
        return usage_failure(std::string(row->name) + " takes no value");
    } else if (equals != whole.npos) {
      // Points into the argument itself, just past the "=", so it is a terminated string.
      // "--seed=" therefore passes an empty value, which take refuses, rather than counting as a
      // missing one.
      value = word + equals + 1;
    } else if (i + 1 < argc) {
      // Takes the next word whatever it looks like, so that "--seed -5" works. It also means that
      // "--threads --quiet" offers "--quiet" as the thread count, and take refuses it.
      value = argv[++i];
    } else {
      return usage_failure(std::string(row->name) + " needs " + row->needs);
    }
    if (step_result f = row->take(value, result)) return *f;
    // Leaves before the checks below, so --help and --version work without INPUT. Words before
    // them have been checked, words after them have not: "--help --bogus" shows the help, "--bogus
    // --help" is refused.
    if (result.asked != command_line::request::run) return result;
  }
  if (result.run.seed_time && result.seed_report != nullptr)
    return failure{"--seed and --seed-from-report cannot be given together"};
  // A comparison: JSON results in place of the input, and a page or a JSON.
  if (result.compare) {
    if (positional.empty())
      return usage_failure("--compare needs the JSON results of the runs to compare");
    if (result.run.html.empty() && result.run.json.empty())
      return failure{"--compare writes its comparison with --html FILE or --json FILE"};
    result.compared = positional;
    return result;
  }
  // The site files' forms: --to-site alone, or site files only.
  if (result.to_site != nullptr) {
    if (!positional.empty())
      return usage_failure("--to-site takes no further arguments: " +
                           peakrisk::quoted(positional[0]) + " follows it");
    if (result.check) return failure{"--check and --to-site cannot be given together"};
    return result;
  }
  // False for no words at all, so that an empty command line goes on to the message that INPUT and
  // BATCH are missing.
  bool all_sites = !positional.empty();
  for (const char* word : positional) all_sites = all_sites && is_site_name(word);
  if (all_sites) {
    // batch_text stays null in this form; sites holds every name, and input_name repeats the
    // first.
    result.sites = positional;
    result.input_name = positional[0];
    return result;
  }
  // Two site names have already returned above, so the second word here is something else,
  // typically a batch flag as in "a.toml 1". It gets its own message because the general one would
  // not explain it.
  if (positional.size() == 2 && is_site_name(positional[0]))
    return failure{std::string(positional[0]) +
                   " is a site file (its name ends in .toml), which takes no batch flag: "
                   "peakrisk [options] SITE.toml"};
  // Reached when the words are not all site files, which includes no words at all.
  if (result.check) return failure{"--check takes site files (NAME.toml)"};
  // Guarantees both the two words read below and the size that positional_mistake relies on.
  if (positional.size() != 2) return usage_failure(positional_mistake(positional));
  result.input_name = positional[0];
  // Kept as text: its meaning as a number is not examined here. Like input_name it points into
  // argv, which must outlive the result.
  result.batch_text = positional[1];
  return result;
}

}  // namespace peakrisk
