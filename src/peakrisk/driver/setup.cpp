/*
 * Brings a run from its command line to a filled run_state_t, ready for the simulation. The input
 * is one stream read in three steps, names and counts, then parameters, then the peak record, with
 * an echo after each, so the steps cannot be reordered. Output names are compared with the input
 * and with each other before any output is opened. A refusal at any point ends the run through
 * fatal_error.
 */
#include "peakrisk/driver/setup.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "peakrisk/driver/console.hpp"
#include "peakrisk/driver/echo.hpp"
#include "peakrisk/driver/input.hpp"
#include "peakrisk/driver/output.hpp"
#include "peakrisk/numeric/fatal.hpp"

namespace peakrisk {

namespace {

// The readers report a problem as text, and an empty string means the items were accepted.
void check(const std::string& refusal) {
  if (!refusal.empty()) fatal_error(refusal);
}

std::FILE* open_input(const char* name) {
  std::FILE* in = std::fopen(name, "r");
  if (in == nullptr)
    fatal_error(std::string("Opps: Could not Open input file\n") + name + ": " +
                std::strerror(errno));
  // On Linux, fopen in read mode succeeds on a directory, so that case has to be caught after
  // opening. If fstat itself fails, the file is accepted as it is.
  struct stat st;
  if (fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode))
    fatal_error(std::string("Opps: Could not Open input file\n") + name +
                " is a directory");
  return in;
}

// A run must neither write over its own input nor put two outputs into one
// file. Where the files exist they are compared by identity, so that no
// spelling of a path, and no link, hides one behind another.
// The open input as a target: its path, and its identity from the open file.
output_target input_target(const char* input_name, std::FILE* input) {
  output_target in = resolve_output(input_name);
  struct stat st;
  // Asking the open file gives the identity of what is really being read, even if the path has
  // since come to mean another file. On failure the result of resolve_output stands.
  if (fstat(fileno(input), &st) == 0) {
    in.exists = true;
    in.device = st.st_dev;
    in.inode = st.st_ino;
  }
  return in;
}

// Needs the three names already read into s. The names are items 2 to 4 of the input, hence k + 2
// in the messages.
void check_output_names(const char* input_name, std::FILE* input, const run_setup& s) {
  const output_target in = input_target(input_name, input);
  const std::string* names[3] = {&s.dose_risk_name, &s.percentile_name, &s.report_name};
  output_target out[3];
  for (int k = 0; k < 3; ++k) {
    out[k] = resolve_output(*names[k]);
    if (same_target(out[k], in))
      fatal_error("output file " + *names[k] + " (input item " + std::to_string(k + 2) +
                  ") is the input file");
  }
  // Starting l at k + 1 visits each pair once: items 2 and 3, 2 and 4, then 3 and 4.
  for (int k = 0; k < 3; ++k)
    for (int l = k + 1; l < 3; ++l)
      if (same_target(out[k], out[l]))
        fatal_error("input items " + std::to_string(k + 2) + " and " +
                    std::to_string(l + 2) + " name the same output file " + *names[l]);
}

// The further outputs must not reach the input, a file of the input's, or
// each other either.
void check_further_names(const command_line& args, run_state_t* state) {
  further_output* outputs[3] = {&state->html, &state->json, &state->realizations};
  const char* names[3] = {args.html_name, args.json_name, args.realizations_name};
  const char* options[3] = {"--html", "--json", "--realizations"};
  const run_setup& setup = state->setup;
  const std::string* legacy[3] = {&setup.dose_risk_name, &setup.percentile_name,
                                  &setup.report_name};
  const output_target input = input_target(args.input_name, state->input);
  output_target chosen[3];
  for (int k = 0; k < 3; ++k) {
    // A null name means the option was not given. The entry's name then stays empty, which is how
    // later code knows to skip it.
    if (names[k] == nullptr) continue;
    const std::string name = names[k];
    const std::string named = std::string(options[k]) + " " + name;
    // An empty name has to be refused, because stored it would look like an option that was never
    // given.
    if (name.empty())
      fatal_error(std::string("the file name of ") + options[k] + " is empty");
    chosen[k] = resolve_output(name);
    if (same_target(chosen[k], input)) fatal_error(named + " names the input file");
    for (int l = 0; l < 3; ++l)
      if (same_target(chosen[k], resolve_output(*legacy[l])))
        fatal_error(named + " names the same file as input item " +
                    std::to_string(l + 2));
    // Looks back at options already handled, so --json is compared with --html, and --realizations
    // with both. The name test skips options not given, whose chosen entry was never resolved.
    for (int l = 0; l < k; ++l)
      if (!outputs[l]->name.empty() && same_target(chosen[k], chosen[l]))
        fatal_error(named + " names the same file as " + options[l] + " " +
                    outputs[l]->name);
    // Stored only after every comparison has passed, and needed by the look-back of the next
    // rounds.
    outputs[k]->name = name;
  }
}

void open_further_outputs(run_state_t* state) {
  const char* options[3] = {"--html", "--json", "--realizations"};
  further_output* outputs[3] = {&state->html, &state->json, &state->realizations};
  // Outputs not asked for keep a null file, which wants_further_outputs and write_further_outputs
  // test.
  for (int k = 0; k < 3; ++k)
    if (!outputs[k]->name.empty())
      outputs[k]->file = open_output(outputs[k]->name, outputs[k]->what, options[k]);
}

}  // namespace

void set_up_run(const command_line& args, run_state_t* state) {
  run_setup* setup = &state->setup;
  std::FILE* in = open_input(args.input_name);
  state->input = in;
  announce_unchanged_outputs();

  // Settled early because it decides whether the two pauses below happen; zero means interactive.
  setup->batch = parse_batch_flag(args.batch_text);
  std::printf(setup->batch != 0 ? "\n Program in Batch Mode\n" : "\n Non-batch Mode\n");

  check(read_names_and_counts(in, setup));
  // Both name checks come before the first open_output, so a clash ends the run with no output
  // opened. The order of the two matters little to the files but the first must follow the reading
  // of the names.
  check_output_names(args.input_name, in, *setup);
  check_further_names(args, state);
  state->dose_risk = open_output(setup->dose_risk_name, "dose-risk file", "input item 2");
  state->percentile =
      open_output(setup->percentile_name, "percentile file", "input item 3");
  state->report = open_output(setup->report_name, "report file", "input item 4");
  open_further_outputs(state);

  echo_block_a(*setup);
  check(read_parameters(in, setup));
  echo_block_b(*setup);
  if (setup->batch == 0) pause_for_return("\nReturn to Continue:");

  check(read_record(in, setup));
  bool cut = false;
  // Must follow read_record, since it counts what is left in the stream after the last item.
  // Leftover words do not stop the run; they only produce a note on standard error, apart from the
  // echo on standard output.
  const std::uint64_t more = count_remaining_words(in, &cut);
  const std::string note = trailing_items_note(more, cut);
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());

  echo_block_c(*setup);
  if (setup->batch == 0) pause_for_return("\nReturn to continue ...");
}

}  // namespace peakrisk
