// normal_cdfs' stages in the lanes of AVX-512 F and DQ (normal_cdf_wide.hpp). The build
// compiles this file alone for them (never with fused multiply-add), and
// only a processor that has them calls here.
#include "peakrisk/random/internal/normal_cdf_wide.hpp"

#if defined(PEAKRISK_WIDE_LANES)

#include "peakrisk/numeric/internal/lanes_avx512.hpp"
#include "peakrisk/numeric/internal/twin.hpp"
#include "peakrisk/random/internal/normal_cdf_body.hpp"

namespace peakrisk {

std::int32_t normal_arguments_avx512(std::int32_t first, std::int32_t count, double* x,
                                     double* p, const probit_line* line) {
  return arguments_in_blocks<v8>(first, count, x, p, line);
}

// Two registers side by side, so that each Horner step of one overlaps the
// other's, then one for what is left.
std::int32_t normal_body_avx512(std::int32_t first, std::int32_t count, const double* x,
                                double* p, bool* outside, double* sum) {
  return body_in_blocks<v8>(body_in_blocks<twin<v8>>(first, count, x, p, outside, sum),
                            count, x, p, outside, sum);
}

}  // namespace peakrisk

#endif
