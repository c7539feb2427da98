#include "peakrisk/engine/resources.hpp"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

using namespace peakrisk;

// --threads 0 counts the processors the process may use, not the machine's:
// confined to one, it runs on the drawing thread alone; to two, with one
// worker.
TEST(Threads, EveryCoreMeansEveryCoreOfTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  for (const int cores : {1, 2}) {
    if (CPU_COUNT(&all) < cores) continue;
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(usable_cores(), cores);
    EXPECT_EQ(worker_threads(0), cores - 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  }
  EXPECT_EQ(usable_cores(), CPU_COUNT(&all));
  EXPECT_EQ(worker_threads(1), 0);
  EXPECT_EQ(worker_threads(2), 2);
  EXPECT_EQ(worker_threads(7), 7);
}

}  // namespace
