// What the process may use, read from the texts of /proc and /sys as the
// kernel writes them.
#include "peakrisk/program/memory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace peakrisk;

// The figure is read in kB and scaled by 1024: 23584008 kB gives 24150024192 bytes, past what 32
// bits hold, so the expected product is computed as unsigned long long.
TEST(UsableMemory, AvailableMemoryIsMemAvailableInBytes) {
  EXPECT_EQ(available_memory_bytes("MemTotal:       32858628 kB\n"
                                   "MemFree:         1162876 kB\n"
                                   "MemAvailable:   23584008 kB\n"
                                   "Buffers:          905468 kB\n"),
            23584008ull * 1024);
  // Without a MemAvailable line, or without any text, the result is 0 and not an estimate from
  // MemTotal.
  EXPECT_EQ(available_memory_bytes("MemTotal:       32858628 kB\n"), 0u);
  EXPECT_EQ(available_memory_bytes(""), 0u);
}

// A result of 0 covers both a group without a limit and an empty text; 4294967296 is 2^32, the
// first value that 32 bits cannot hold.
TEST(UsableMemory, ControlGroupLimits) {
  EXPECT_EQ(cgroup_limit_bytes("4294967296\n"), 4294967296u);
  EXPECT_EQ(cgroup_limit_bytes("max\n"), 0u);
  // This is 2^63 - 4096, an ordinary number in form, so only its size tells it from a real limit.
  EXPECT_EQ(cgroup_limit_bytes("9223372036854771712\n"), 0u);  // v1 without a limit
  EXPECT_EQ(cgroup_limit_bytes(""), 0u);
}

// The group's path below the mount's root is appended to the mount point, then shortened one
// directory at a time until the mount point itself is left. The vectors compare in order, so the
// innermost group comes first. In the container case /docker/abc less the root /docker/abc leaves
// nothing, so one file remains; /other is not under /mine and gives none.
TEST(UsableMemory, TheLimitFilesOfTheGroupAndTheGroupsAboveIt) {
  const struct {
    const char* what;
    const char* cgroup;
    const char* mountinfo;
    std::vector<std::string> files;
  } cases[] = {
      {"v2 alone",
       "0::/user.slice/session-2.scope\n",
       "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n",
       {"/sys/fs/cgroup/user.slice/session-2.scope/memory.max",
        "/sys/fs/cgroup/user.slice/memory.max", "/sys/fs/cgroup/memory.max"}},
      {"v2 in a container, its group the mount's root",
       "0::/docker/abc\n",
       "600 590 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n",
       {"/sys/fs/cgroup/memory.max"}},
      {"v1 with a hybrid v2 mount that has no memory controller",
       "9:name=systemd:/\n4:memory:/process_api/7a93\n1:cpu:/\n0::/\n",
       "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
       "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
       "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
       "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n",
       {"/sys/fs/cgroup/memory/process_api/7a93/memory.limit_in_bytes",
        "/sys/fs/cgroup/memory/process_api/memory.limit_in_bytes",
        "/sys/fs/cgroup/memory/memory.limit_in_bytes",
        "/sys/fs/cgroup/unified/memory.max"}},
      {"v1, memory among several controllers, optional fields in mountinfo",
       "5:cpuacct,memory:/batch/job7\n",
       "41 36 0:36 / /sys/fs/cgroup/cpuacct,memory rw shared:9 - cgroup cgroup "
       "rw,cpuacct,memory\n",
       {"/sys/fs/cgroup/cpuacct,memory/batch/job7/memory.limit_in_bytes",
        "/sys/fs/cgroup/cpuacct,memory/batch/memory.limit_in_bytes",
        "/sys/fs/cgroup/cpuacct,memory/memory.limit_in_bytes"}},
      {"a group outside the mount",
       "0::/other\n",
       "30 25 0:26 /mine /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {}},
      {"nothing to read", "", "", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cgroup_limit_files(c.cgroup, c.mountinfo), c.files) << c.what;
}

}  // namespace
