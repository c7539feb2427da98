// What a run may ask of the machine, decided before the long work starts.
#pragma once

#include <cstdint>

namespace peakrisk {

// The machine's physical memory in bytes (0 when it cannot be read).
std::uint64_t physical_memory_bytes();

// The worker threads that fit: `workers`, or fewer when the loop's memory
// with that many would exceed the machine's, with a note on standard error.
// extra_bytes: what the run holds besides (a realization log). A run that
// does not fit even without workers ends with the figures.
std::int32_t fit_workers(std::int32_t n_outer, std::int32_t n_inner, std::int32_t workers,
                         std::int32_t threads_asked, std::uint64_t extra_bytes);

}  // namespace peakrisk
