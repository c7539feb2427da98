/*
 * Runs the whole program in sequence: command line, set-up, seed, nominal pass, nested loop,
 * report and further outputs. One generator state, seeded once, passes through the nominal pass
 * and then the nested loop, so their order is part of what a seed reproduces. The global run_state
 * carries the set-up and open files between the steps. Success is announced only after
 * commit_outputs returns.
 */
#include "peakrisk/driver/program.hpp"

#include <cstdio>
#include <ctime>
#include <optional>

#include "peakrisk/driver/command_line.hpp"
#include "peakrisk/driver/console.hpp"
#include "peakrisk/driver/nominal.hpp"
#include "peakrisk/driver/output.hpp"
#include "peakrisk/driver/report.hpp"
#include "peakrisk/driver/reproduce.hpp"
#include "peakrisk/driver/resources.hpp"
#include "peakrisk/driver/results.hpp"
#include "peakrisk/driver/run_state.hpp"
#include "peakrisk/driver/sampling.hpp"
#include "peakrisk/driver/setup.hpp"
#include "peakrisk/driver/simulation.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

namespace {

// The clock reading that seeds the run: --seed's T, the reading that seeded
// the run of an archived report, or the clock now (as seed_from_clock reads
// it, just before the nominal pass).
std::time_t seed_time_of_run(const command_line& args, const run_setup& setup,
                             const report_record& archived) {
  // An explicit seed time wins over an archived report, and the clock is read only when neither is
  // given.
  if (args.seed_time) return *args.seed_time;
  if (args.seed_report == nullptr) return std::time(nullptr);
  seed_match found;
  if (!find_seed_time(setup, archived, &found))
    fatal_error("no clock value within an hour before the starting time of " +
                std::string(args.seed_report) + " (" + archived.start_text +
                "), under any time zone, gives its random number seed " +
                std::to_string(archived.seed) +
                " with this input: the report comes from another input or another "
                "version");
  std::printf(
      "\n Seed from report %s: clock value %lld (its starting time %s read as %s)\n",
      args.seed_report, static_cast<long long>(found.seed_time),
      archived.start_text.c_str(), offset_text(found.offset_minutes).c_str());
  return found.seed_time;
}

}  // namespace

int run_program(int argc, char** argv) {
  install_output_guards();
  const command_line args = parse_command_line(argc, argv);
  report_record archived;
  std::string refusal;
  // The report is read before the set-up, so an unreadable one ends the run early; its seed is
  // matched later, because that needs the input.
  if (args.seed_report != nullptr &&
      !read_report_record(args.seed_report, &archived, &refusal))
    fatal_error(refusal);
  set_up_run(args, &run_state);
  const run_setup& setup = run_state.setup;

  loop_options options;
  options.full_sort = args.full_sort;
  const bool further = wants_further_outputs(run_state);
  const bool grid = wants_percentile_grid(run_state);
  // The store's size is counted in when the number of workers is fitted, and is 0 when no further
  // outputs are wanted.
  options.workers = fit_workers(
      setup.n_outer, setup.n_inner, worker_threads(args.threads), args.threads,
      further ? realization_store_bytes(setup.n_outer, grid) : 0);

  const std::string note = long_run_note(setup);
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());

  run_state.seed_source = args.seed_time                ? "--seed"
                          : args.seed_report != nullptr ? "--seed-from-report"
                                                        : "clock";
  run_state.seed_time = seed_time_of_run(args, setup, archived);
  // The generator is seeded from the stored reading, not from a second look at the clock, so the
  // recorded time is the one that was used.
  std::int32_t generator = seed_from_time(run_state.seed_time);
  run_nominal_pass(run_state, &generator);

  // One row for each statistic and one column for each realization, both counted from 1.
  const owned_dmatrix pct(1, n_statistics, 1, setup.n_outer);
  std::optional<realization_store> store;
  // options.log points into the store, which must therefore outlive the loop and must not be
  // emplaced again before it ends. Without further outputs the store stays empty, and the test
  // below skips them.
  if (further) options.log = &store.emplace(setup.n_outer, grid).log;
  run_nested_loop(&run_state, pct.get(), &generator, options);

  show_message("Printing Report");
  write_report(pct.get(), setup.peaks.get(), setup.min_conc, setup.max_conc);
  if (store)
    write_further_outputs(run_state,
                          {{argv, argv + argc}, args.input_name, args.batch_text}, *store,
                          pct.get());
  // Every file is written, synced and in place, and any failure reported,
  // before the run may call itself successful.
  std::fclose(run_state.input);
  commit_outputs();
  std::printf("\n Successful Completion\n\n");
  return 0;
}

}  // namespace peakrisk
