// The memory this process may really use, against which a run's estimate is
// held before the long work starts: the least of
//  - the memory available on the machine (MemAvailable in /proc/meminfo),
//  - what the address-space limit (RLIMIT_AS) leaves beside what the
//    process has mapped already,
//  - the limit of its control group and of every group above it (v2
//    memory.max, v1 memory.limit_in_bytes),
// or the physical memory where none of them is known. Where the
// address-space limit is the least, each further thread takes its stack and
// the 64 MiB that the C library reserves for its heap arena of it too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "peakrisk/engine/resources.hpp"

namespace peakrisk {

memory_limit usable_memory();

// The pieces, from the texts of the files they read.

// MemAvailable of /proc/meminfo in bytes; 0 when it is not there.
std::uint64_t available_memory_bytes(std::string_view meminfo);

// A limit file's value: "max", or a v1 value of 2^62 or more (no limit), give 0.
std::uint64_t cgroup_limit_bytes(std::string_view text);

// The limit files of the process's memory control group and of the groups
// above it, from /proc/self/cgroup and /proc/self/mountinfo: v2 where its
// hierarchy is mounted, else v1's memory controller.
std::vector<std::string> cgroup_limit_files(std::string_view self_cgroup,
                                            std::string_view mountinfo);

}  // namespace peakrisk
