#include "peakrisk/driver/program.hpp"

#include <cstdio>
#include <ctime>
#include <optional>

#include "peakrisk/driver/command_line.hpp"
#include "peakrisk/driver/console.hpp"
#include "peakrisk/driver/nominal.hpp"
#include "peakrisk/driver/output.hpp"
#include "peakrisk/driver/report.hpp"
#include "peakrisk/driver/results.hpp"
#include "peakrisk/driver/run_state.hpp"
#include "peakrisk/driver/setup.hpp"
#include "peakrisk/driver/simulation.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

int run_program(int argc, char** argv) {
  const command_line args = parse_command_line(argc, argv);
  set_up_run(args, &run_state);
  const run_setup& setup = run_state.setup;

  // seed_from_clock, with the clock reading kept for the run's record.
  run_state.seed_given = args.seed_time.has_value();
  run_state.seed_time = args.seed_time ? *args.seed_time : std::time(nullptr);
  std::int32_t generator = seed_from_time(run_state.seed_time);
  run_nominal_pass(run_state, &generator);

  const owned_dmatrix pct(1, n_statistics, 1, setup.n_outer);
  loop_options options;
  options.full_sort = args.full_sort;
  options.workers = worker_threads(args.threads);
  std::optional<realization_store> store;
  if (wants_further_outputs(run_state)) options.log = &store.emplace(setup.n_outer).log;
  run_nested_loop(&run_state, pct.get(), &generator, options);

  show_message("Printing Report");
  write_report(pct.get(), setup.peaks.get(), setup.min_conc, setup.max_conc);
  if (store)
    write_further_outputs(run_state,
                          {{argv, argv + argc}, args.input_name, args.batch_text}, *store,
                          pct.get());
  // Every file is flushed and closed, and any failure reported, before the
  // run may call itself successful.
  std::fclose(run_state.input);
  close_checked(run_state.dose_risk, "dose-risk file", setup.dose_risk_name);
  close_checked(run_state.percentile, "percentile file", setup.percentile_name);
  close_checked(run_state.report, "report file", setup.report_name);
  for (further_output* out : {&run_state.html, &run_state.json, &run_state.realizations})
    if (out->file != nullptr) close_checked(out->file, out->what, out->name);
  std::printf("\n Successful Completion\n\n");
  return 0;
}

}  // namespace peakrisk
