// The nested loop on several threads: the calling thread draws every
// realization in order, worker threads finish them.
//
// The i-th realization of the run (i = 1 for the first) goes to slot
// (i - 1) mod n_slots; the drawing thread fills a
// slot once its previous realization is finished and publishes it through
// one counter, finishers claim the drawn ones through another. Every value
// a finisher computes depends on its slot alone, so the results are the
// same for any number of workers and any timing.
#pragma once

#include <cstdint>

#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/loop.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/setup.hpp"

namespace peakrisk {

// Realizations first..last with `workers` (at least 1) finishing threads
// beside the calling thread. On a failure of the drawing (or of a thread
// that cannot start) the realizations drawn so far are finished, every
// thread is joined, and the failure returned.
step_result run_parallel(const run_setup& setup, const finish_plan& plan,
                         std::int32_t first, std::int32_t last, std::int32_t workers,
                         generator& g, realization_log* log, const loop_hooks& hooks);

}  // namespace peakrisk
