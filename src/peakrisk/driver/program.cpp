#include "peakrisk/driver/program.hpp"

#include <cstdio>
#include <ctime>

#include "peakrisk/driver/command_line.hpp"
#include "peakrisk/driver/console.hpp"
#include "peakrisk/driver/nominal.hpp"
#include "peakrisk/driver/output.hpp"
#include "peakrisk/driver/report.hpp"
#include "peakrisk/driver/reproduce.hpp"
#include "peakrisk/driver/run_state.hpp"
#include "peakrisk/driver/setup.hpp"
#include "peakrisk/driver/simulation.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

int run_program(int argc, char** argv) {
  install_output_guards();
  const command_line args = parse_command_line(argc, argv);
  report_record archived;
  std::string refusal;
  if (args.seed_report != nullptr &&
      !read_report_record(args.seed_report, &archived, &refusal))
    fatal_error(refusal);
  set_up_run(args, &run_state);
  const run_setup& setup = run_state.setup;

  // seed_from_clock, with the clock reading kept for the run's record.
  run_state.seed_given = args.seed_time.has_value() || args.seed_report != nullptr;
  run_state.seed_time = args.seed_time ? *args.seed_time : std::time(nullptr);
  if (args.seed_report != nullptr) {
    seed_match found;
    if (!find_seed_time(setup, archived, &found))
      fatal_error("no clock value within an hour before the starting time of " +
                  std::string(args.seed_report) + " (" + archived.start_text +
                  "), under any time zone, gives its random number seed " +
                  std::to_string(archived.seed) +
                  " with this input: the report comes from another input or another "
                  "version");
    std::printf(
        "\n Seed from report %s: clock value %lld (its starting time %s read as "
        "%s)\n",
        args.seed_report, static_cast<long long>(found.seed_time),
        archived.start_text.c_str(), offset_text(found.offset_minutes).c_str());
    run_state.seed_time = found.seed_time;
  }
  std::int32_t generator = seed_from_time(run_state.seed_time);
  run_nominal_pass(run_state, &generator);

  const owned_dmatrix pct(1, n_statistics, 1, setup.n_outer);
  loop_options options;
  options.full_sort = args.full_sort;
  options.workers = worker_threads(args.threads);
  run_nested_loop(&run_state, pct.get(), &generator, options);

  show_message("Printing Report");
  write_report(pct.get(), setup.peaks.get(), setup.min_conc, setup.max_conc);
  // Every file is written, synced and in place, and any failure reported,
  // before the run may call itself successful.
  std::fclose(run_state.input);
  commit_outputs();
  std::printf("\n Successful Completion\n\n");
  return 0;
}

}  // namespace peakrisk
