// The nested loop of a course: the realizations the input asks for and,
// with a precision asked for, more from the same stream, in order, until
// every cell of the report's table is within it or the cap is reached.
// Realizations drawn in order make such a run the same as a fixed run of
// the count it stops at: the matrix and the log grow (copied, never drawn
// again) between the parts of the loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "peakrisk/engine.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/loop.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/writers/run_record.hpp"

namespace peakrisk {

struct loop_run {
  loop_result result;  // every realization run, row-sorted, and the recorded seed
  std::unique_ptr<realization_store> store;  // the log, when contents were given
  std::optional<run_record::precision_run> precise;
};

// The loop from g for setup's n_outer realizations, with the log's contents
// (none: no log), the precision and cap of r (until_precise,
// max_realizations) and the memory the run may use (0: no limit known);
// each further part told to note.
outcome<loop_run> run_loop(const run_setup& setup, generator& g, loop_options options,
                           const loop_hooks& hooks, const log_contents* contents,
                           const run_request& r, std::uint64_t memory,
                           const std::function<void(const std::string&)>& note);

}  // namespace peakrisk
