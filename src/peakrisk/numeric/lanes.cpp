#include "peakrisk/numeric/lanes.hpp"

namespace peakrisk {

namespace {

struct processor {
  bool avx2 = false;
  bool avx512 = false;
};

// What the processor can run, asked once: the answer never changes while the
// process runs, so a function-local constant (initialised once, thread-safe,
// read-only afterwards) holds it instead of a query per call. The compiler's
// probe also checks that the operating system saves the wider registers.
const processor& this_processor() {
  static const processor p = [] {
    processor q;
#if defined(PEAKRISK_WIDE_LANES)
    __builtin_cpu_init();
    // The wider files are compiled with what AVX2 implies (POPCNT among
    // it), the widest with AVX2 too.
    q.avx2 = __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
    q.avx512 = q.avx2 && __builtin_cpu_supports("avx512f") != 0 &&
               __builtin_cpu_supports("avx512dq") != 0;
#endif
    return q;
  }();
  return p;
}

constexpr std::string_view names[] = {"scalar", "sse2", "avx2", "avx512"};

}  // namespace

bool has_lane_path(lane_path path) {
  switch (path) {
    case lane_path::scalar:
      return true;
    case lane_path::sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case lane_path::avx2:
      return this_processor().avx2;
    case lane_path::avx512:
      return this_processor().avx512;
  }
  return false;
}

lane_path widest_lane_path() {
  lane_path widest = lane_path::scalar;
  for (const lane_path p : every_lane_path)
    if (has_lane_path(p)) widest = p;
  return widest;
}

std::string_view lane_path_name(lane_path path) {
  return names[static_cast<int>(path)];
}

std::optional<lane_path> lane_path_named(std::string_view name) {
  for (const lane_path p : every_lane_path)
    if (lane_path_name(p) == name) return p;
  return std::nullopt;
}

}  // namespace peakrisk
