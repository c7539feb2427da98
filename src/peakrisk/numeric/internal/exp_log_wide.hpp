// The array forms' blocks on the wider lanes (exp_log_avx2.cpp,
// exp_log_avx512.cpp), each compiled for its own instruction set: as
// exps_in_blocks, logs_in_blocks and log10s_in_blocks of exp_log_core.hpp,
// from x[first] while a whole block fits, returning the first i not done.
// Only for a path that has_lane_path; built where PEAKRISK_WIDE_LANES is.
// Not installed.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

std::int32_t exps_avx2(std::int32_t first, std::int32_t count, dvec x, dvec y);
std::int32_t logs_avx2(std::int32_t first, std::int32_t count, dvec x, dvec y);
std::int32_t log10s_avx2(std::int32_t first, std::int32_t count, dvec x, dvec y);

std::int32_t exps_avx512(std::int32_t first, std::int32_t count, dvec x, dvec y);
std::int32_t logs_avx512(std::int32_t first, std::int32_t count, dvec x, dvec y);
std::int32_t log10s_avx512(std::int32_t first, std::int32_t count, dvec x, dvec y);

}  // namespace peakrisk
