// The families' years and the GEV fit's points in the four lanes of AVX2
// (lanes_wide.hpp). The build compiles this file alone for AVX2 (never with fused
// multiply-add), and only a processor that has it calls here.
#include "peakrisk/families/internal/lanes_wide.hpp"

#if defined(PEAKRISK_WIDE_LANES)

#include "peakrisk/numeric/internal/exp_log_rows_avx2.hpp"
#include "peakrisk/numeric/internal/lanes_avx2.hpp"
// After the lane type and its rows, as it requires.
#include "peakrisk/families/internal/gev_points.hpp"
#include "peakrisk/families/internal/year_lanes.hpp"

namespace peakrisk::families_detail {

std::int32_t years_avx2(const lognormal_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, const year_uniforms& u, dvec x) {
  return years_blocks<v4>(t, log10, first, count, u, x);
}
std::int32_t years_avx2(const weibull_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, const year_uniforms& u, dvec x) {
  return years_blocks<v4>(t, log10, first, count, u, x);
}
std::int32_t years_avx2(const gumbel_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, const year_uniforms& u, dvec x) {
  return years_blocks<v4>(t, log10, first, count, u, x);
}
std::int32_t years_avx2(const gev_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, const year_uniforms& u, dvec x) {
  return years_blocks<v4>(t, log10, first, count, u, x);
}

std::int32_t gev_points_avx2(const double* theta, bool derivatives, std::int32_t first,
                             std::int32_t n, const double* x, const gev_columns& c,
                             bool* outside) {
  return gev_points_in_blocks<v4>(theta, derivatives, first, n, x, c, outside);
}

}  // namespace peakrisk::families_detail

#endif
