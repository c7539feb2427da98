// The widths of the array forms' paths, chosen at run time.
//
// The build runs on any x86-64 processor (no -march): the wider paths are
// compiled apart, each for its own instruction set, and taken only where
// the processor has it. Every path runs the same IEEE operations in the
// same order on each lane (never a fused multiply-add), so each gives the
// scalar path's bits exactly; a path is a matter of speed alone.
//   scalar  one value at a time
//   sse2    two pairs of SSE2 lanes side by side (every x86-64 processor;
//           WebAssembly's 128-bit SIMD in the web page)
//   avx2    four lanes of AVX2
//   avx512  eight lanes of AVX-512 (F and DQ)
//
// An array form that takes the lanes (the finishing work's, and a family's
// draws and fits where they pay) takes the path as its first parameter, as
// portable_exps does; its blocks are templates over the lane types of
// internal/lanes_sse2.hpp, lanes_avx2.hpp and lanes_avx512.hpp (and their
// twin.hpp), instantiated for the wider sets in files named *_avx2.cpp and
// *_avx512.cpp, which the build compiles for that set alone. The nested
// loop carries its path in loop_options::lanes and finish_plan::lanes.
#pragma once

#include <optional>
#include <string_view>

namespace peakrisk {

enum class lane_path { scalar, sse2, avx2, avx512 };

inline constexpr lane_path every_lane_path[] = {lane_path::scalar, lane_path::sse2,
                                                lane_path::avx2, lane_path::avx512};

// Whether this build and this processor can take the path.
bool has_lane_path(lane_path path);

// The widest path that this build and this processor have.
lane_path widest_lane_path();

// "scalar", "sse2", "avx2", "avx512", and back (nothing for another name).
std::string_view lane_path_name(lane_path path);
std::optional<lane_path> lane_path_named(std::string_view name);

}  // namespace peakrisk
