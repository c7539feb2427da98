/*
 * Compares the memory a run would need with what the machine has, then ends the run, lowers the
 * number of worker threads or leaves it alone. The need is the loop's own bytes for a given worker
 * count plus a fixed extra amount.
 */
#include "peakrisk/driver/resources.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "peakrisk/driver/simulation.hpp"
#include "peakrisk/numeric/fatal.hpp"

namespace peakrisk {

namespace {

// Rounds up, so 1 byte shows as 1 MiB and 1048577 bytes as 2 MiB.
std::string mib(std::uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

}  // namespace

std::uint64_t physical_memory_bytes() {
  // sysconf gives -1 on failure, which the test below turns into 0; the cast makes the product
  // 64-bit.
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * size : 0;
}

std::int32_t fit_workers(std::int32_t n_outer, std::int32_t n_inner, std::int32_t workers,
                         std::int32_t threads_asked, std::uint64_t extra_bytes) {
  const std::uint64_t have = physical_memory_bytes();
  // With the memory size unknown nothing can be compared, so the request stands unchecked.
  if (have == 0) return workers;
  const std::uint64_t alone = loop_bytes(n_outer, n_inner, 0) + extra_bytes;
  if (alone > have)
    fatal_error("the run needs about " + mib(alone) + " of memory for " +
                std::to_string(n_outer) + " realizations of " + std::to_string(n_inner) +
                " simulations, more than the " + mib(have) + " of this machine");
  // Stops at the largest count that fits; zero needs no test, as that case was settled above. If 4
  // and 3 workers are too many but 2 fit, the result is 2.
  std::int32_t fit = workers;
  while (fit > 0 && loop_bytes(n_outer, n_inner, fit) + extra_bytes > have) --fit;
  if (fit < workers)
    std::fprintf(stderr,
                 "--threads %ld would need about %s of memory, more than the %s of this "
                 "machine: running with %ld worker threads\n",
                 static_cast<long>(threads_asked),
                 mib(loop_bytes(n_outer, n_inner, workers) + extra_bytes).c_str(),
                 mib(have).c_str(), static_cast<long>(fit));
  return fit;
}

}  // namespace peakrisk
