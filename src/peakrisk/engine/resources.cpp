/*
 * Settles how many worker threads a run gets before its loop starts. The thread option is first
 * turned into a count, from the usable cores if need be, and fit_workers then lowers that count
 * until the estimated memory is within the limit. A limit of 0 bytes means unknown and switches
 * the memory check off.
 */
#include "peakrisk/engine/resources.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "peakrisk/run/loop.hpp"

namespace peakrisk {

namespace {

std::string mib(std::uint64_t bytes) {
  // Rounds up, so 1 byte shows as 1 MiB and 1048577 bytes as 2 MiB.
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

}  // namespace

std::int32_t usable_cores() {
#if PEAKRISK_HAVE_AFFINITY
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  return std::max(1, static_cast<std::int32_t>(std::thread::hardware_concurrency()));
}

std::int32_t worker_threads(std::int32_t threads) {
  if (threads == 1) return 0;
  if (threads >= 2) return threads;
  return usable_cores() - 1;
}

std::uint64_t physical_memory_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a value it cannot supply; the cast makes the product 64-bit even where
  // long is narrower.
  return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * size : 0;
}

outcome<std::int32_t> fit_workers(std::int32_t n_outer, std::int32_t n_inner,
                                  std::int32_t n_peaks, std::int32_t workers,
                                  std::int32_t threads_asked, std::uint64_t extra_bytes,
                                  const memory_limit& have, std::string* note) {
  if (have.bytes == 0) return workers;
  auto needs = [&](std::int32_t w) {
    return loop_bytes(n_outer, n_inner, n_peaks, w) + extra_bytes +
           static_cast<std::uint64_t>(w) * have.per_thread_bytes;
  };
  const std::string limit = mib(have.bytes) + " " + have.what;
  if (needs(0) > have.bytes)
    return failure{"the run needs about " + mib(needs(0)) + " of memory for " +
                   std::to_string(n_outer) + " realizations of " +
                   std::to_string(n_inner) + " simulations, more than the " + limit};
  // Ends at 0 at the latest, because needs(0) was found to fit above.
  std::int32_t fit = workers;
  while (fit > 0 && needs(fit) > have.bytes) --fit;
  // *note stays untouched when every worker fits.
  if (fit < workers)
    *note = "--threads " + std::to_string(threads_asked) + " would need about " +
            mib(needs(workers)) + " of memory, more than the " + limit +
            ": running with " + std::to_string(fit) + " worker threads";
  return fit;
}

}  // namespace peakrisk
