#include "peakrisk/driver/setup.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "peakrisk/driver/console.hpp"
#include "peakrisk/driver/echo.hpp"
#include "peakrisk/driver/input.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/numeric/moment.hpp"
#include "peakrisk/numeric/sort.hpp"

namespace peakrisk {

namespace {

// Whether two names reach one file: the same file where both exist, else the
// same normalised absolute path.
bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    const bool same = fs::equivalent(a, b, ec);
    if (!ec) return same;
  }
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return pa == pb;
}

// Opening an output file empties it, so a run must neither name its own input
// nor put two outputs into one file.
void check_output_names(const char* input_name, const run_setup& setup) {
  const std::string* names[3] = {&setup.dose_risk_name, &setup.percentile_name,
                                 &setup.report_name};
  for (int k = 0; k < 3; ++k) {
    if (same_file(*names[k], input_name))
      fatal_error("output file " + *names[k] + " (input item " + std::to_string(k + 2) +
                  ") is the input file");
  }
  for (int k = 0; k < 3; ++k)
    for (int l = k + 1; l < 3; ++l)
      if (same_file(*names[k], *names[l]))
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
  for (int k = 0; k < 3; ++k) {
    if (names[k] == nullptr) continue;
    const std::string name = names[k];
    const std::string named = std::string(options[k]) + " " + name;
    if (name.empty())
      fatal_error(std::string("the file name of ") + options[k] + " is empty");
    if (same_file(name, args.input_name)) fatal_error(named + " names the input file");
    for (int l = 0; l < 3; ++l)
      if (same_file(name, *legacy[l]))
        fatal_error(named + " names the same file as input item " +
                    std::to_string(l + 2));
    for (int l = 0; l < k; ++l)
      if (!outputs[l]->name.empty() && same_file(name, outputs[l]->name))
        fatal_error(named + " names the same file as " + options[l] + " " +
                    outputs[l]->name);
    outputs[k]->name = name;
  }
}

void open_further_outputs(run_state_t* state) {
  for (further_output* out : {&state->html, &state->json, &state->realizations}) {
    if (out->name.empty()) continue;
    out->file = std::fopen(out->name.c_str(), "w");
    if (out->file == nullptr)
      fatal_error(std::string("could not open the ") + out->what + " " + out->name +
                  " for writing: " + std::strerror(errno));
  }
}

std::FILE* open_output(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  if (f == nullptr) fatal_error("Opps.  Could not open Output file");
  return f;
}

}  // namespace

void set_up_run(const command_line& args, run_state_t* state) {
  run_setup* setup = &state->setup;
  std::FILE* in = std::fopen(args.input_name, "r");
  if (in == nullptr) fatal_error("Opps: Could not Open input file");
  state->input = in;

  setup->batch = parse_batch_flag(args.batch_text);
  std::printf(setup->batch != 0 ? "\n Program in Batch Mode\n" : "\n Non-batch Mode\n");

  setup->title = read_word_item(in, 1, "title");
  setup->dose_risk_name = read_word_item(in, 2, "dose-risk file name");
  setup->percentile_name = read_word_item(in, 3, "percentile file name");
  setup->report_name = read_word_item(in, 4, "report file name");
  setup->n_outer = read_count_item(in, 5, "n_outer");
  if (setup->n_outer < min_outer)
    fatal_error("input item 5 (n_outer) must be at least " + std::to_string(min_outer));
  setup->n_inner = read_count_item(in, 6, "n_inner");
  if (setup->n_inner < min_inner)
    fatal_error("input item 6 (n_inner) must be at least " + std::to_string(min_inner));

  check_output_names(args.input_name, *setup);
  check_further_names(args, state);
  state->dose_risk = open_output(setup->dose_risk_name);
  state->percentile = open_output(setup->percentile_name);
  state->report = open_output(setup->report_name);
  open_further_outputs(state);

  echo_block_a(*setup);

  setup->intercept = read_number_item(in, 7, "intercept");
  setup->intercept_se = read_number_item(in, 8, "standard error of the intercept");
  setup->slope = read_number_item(in, 9, "slope");
  setup->slope_se = read_number_item(in, 10, "standard error of the slope");
  setup->rho = read_number_item(in, 11, "rho");
  if (!(setup->rho >= -1.0 && setup->rho <= 1.0))
    fatal_error("input item 11 (rho) must lie between -1 and 1");
  setup->min_conc = read_number_item(in, 12, "minimum allowed concentration");
  setup->max_conc = read_number_item(in, 13, "maximum allowed concentration");
  if (setup->min_conc > setup->max_conc)
    fatal_error(
        "input item 12 (minimum allowed concentration) must not exceed "
        "input item 13 (maximum allowed concentration)");

  echo_block_b(*setup);
  if (setup->batch == 0) pause_for_return("\nReturn to Continue:");

  for (std::int32_t i = 1; i <= n_peaks; ++i) {
    const int item = 13 + i;
    const std::string name = "peak " + std::to_string(i);
    const double peak = read_number_item(in, item, name.c_str());
    if (!(peak > 0.0))
      fatal_error("input item " + std::to_string(item) + " (" + name +
                  ") must be positive");
    setup->peaks[i] = peak;
  }
  sort(n_peaks, setup->peaks.get());
  moment(setup->peaks.get(), n_peaks, &setup->peak_mean, &setup->peak_variance);

  echo_block_c(*setup);
  if (setup->batch == 0) pause_for_return("\nReturn to continue ...");
}

}  // namespace peakrisk
