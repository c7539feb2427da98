// normal_cdfs' stages on the wider lanes (normal_cdf_avx2.cpp,
// normal_cdf_avx512.cpp), each compiled for its own instruction set: as
// arguments_in_blocks and body_in_blocks of normal_cdf_body.hpp over
// x[first..count - 1] (0-based).
// Only for a path that has_lane_path; built where PEAKRISK_WIDE_LANES is.
// Not installed.
#pragma once

#include <cstdint>

namespace peakrisk {

// A probit line, t slope + intercept (a plain value: no code of its own to
// compile for one instruction set or another).
struct probit_line {
  double slope, intercept;
};

std::int32_t normal_arguments_avx2(std::int32_t first, std::int32_t count, double* x,
                                   double* p, const probit_line* line);
std::int32_t normal_arguments_avx512(std::int32_t first, std::int32_t count, double* x,
                                     double* p, const probit_line* line);
std::int32_t normal_body_avx2(std::int32_t first, std::int32_t count, const double* x,
                              double* p, bool* outside, double* sum);
std::int32_t normal_body_avx512(std::int32_t first, std::int32_t count, const double* x,
                                double* p, bool* outside, double* sum);

}  // namespace peakrisk
