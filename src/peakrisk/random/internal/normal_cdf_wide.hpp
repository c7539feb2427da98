// normal_cdfs' body on the wider lanes (normal_cdf_avx2.cpp,
// normal_cdf_avx512.cpp), each compiled for its own instruction set: as
// body_in_blocks of normal_cdf_body.hpp over x[first..count - 1] (0-based).
// Only for a path that has_lane_path; built where PEAKRISK_WIDE_LANES is.
// Not installed.
#pragma once

#include <cstdint>

namespace peakrisk {

std::int32_t normal_body_avx2(std::int32_t first, std::int32_t count, const double* x,
                              double* p, bool* outside, double* sum);
std::int32_t normal_body_avx512(std::int32_t first, std::int32_t count, const double* x,
                                double* p, bool* outside, double* sum);

}  // namespace peakrisk
