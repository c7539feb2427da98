// What a run may ask of the machine, decided before the long work starts.
#pragma once

#include <cstdint>
#include <string>

#include "peakrisk/run/failure.hpp"

namespace peakrisk {

// The processors this process may run on (its affinity mask, as taskset
// sets it), at least 1.
std::int32_t usable_cores();

// The worker threads that --threads N asks for: none for 1 (the drawing
// thread does everything), N beside the drawing thread for N >= 2, and for 0
// one beside the drawing thread on each further usable core: none on one.
std::int32_t worker_threads(std::int32_t threads);

// The machine's physical memory in bytes (0 when it cannot be read).
std::uint64_t physical_memory_bytes();

// The memory a run may use: its bytes (0: no limit known), what sets it, as
// messages say it after "more than the N MiB ", and what each thread beside
// the calling one takes of it besides the loop's buffers (its stack and
// heap arena, where the limit is one of address space).
struct memory_limit {
  std::uint64_t bytes = 0;
  std::string what = "of this machine";
  std::uint64_t per_thread_bytes = 0;
};

// Bytes as messages give them: "12 MiB", rounded up.
std::string mib_text(std::uint64_t bytes);

}  // namespace peakrisk
