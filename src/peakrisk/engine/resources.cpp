/*
 * Answers what the machine offers a run, in cores and memory, and words byte counts for messages.
 */
#include "peakrisk/engine/resources.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace peakrisk {

std::string mib_text(std::uint64_t bytes) {
  // Rounds up: 1 byte gives 1 MiB, 1048577 bytes give 2.
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

std::int32_t usable_cores() {
#if PEAKRISK_HAVE_AFFINITY
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, static_cast<std::int32_t>(std::thread::hardware_concurrency()));
}

std::int32_t worker_threads(std::int32_t threads) {
  if (threads == 1) return 0;
  if (threads >= 2) return threads;
  // Reached by 0: 8 usable cores give 7, and one gives none.
  return usable_cores() - 1;
}

std::uint64_t physical_memory_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  // Widened before multiplying; 0 means unknown.
  return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * size : 0;
}

}  // namespace peakrisk
