// The families' years and the GEV fit's points in the eight lanes of AVX-512
// (lanes_wide.hpp). The build compiles this file alone for AVX-512 F and DQ (never with
// fused multiply-add), and only a processor that has it calls here.
#include "peakrisk/families/internal/lanes_wide.hpp"

#if defined(PEAKRISK_WIDE_LANES)

#include "peakrisk/numeric/internal/exp_log_rows_avx512.hpp"
#include "peakrisk/numeric/internal/lanes_avx512.hpp"
// After the lane type and its rows, as it requires.
#include "peakrisk/families/internal/gev_points.hpp"
#include "peakrisk/families/internal/year_lanes.hpp"

namespace peakrisk::families_detail {

std::int32_t years_avx512(const lognormal_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x) {
  return years_blocks<v8>(t, log10, first, count, u, x);
}
std::int32_t years_avx512(const weibull_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x) {
  return years_blocks<v8>(t, log10, first, count, u, x);
}
std::int32_t years_avx512(const gumbel_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x) {
  return years_blocks<v8>(t, log10, first, count, u, x);
}
std::int32_t years_avx512(const gev_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x) {
  return years_blocks<v8>(t, log10, first, count, u, x);
}

std::int32_t gev_points_avx512(const double* theta, bool derivatives, std::int32_t first,
                               std::int32_t n, const double* x, const gev_columns& c,
                               bool* outside) {
  return gev_points_in_blocks<v8>(theta, derivatives, first, n, x, c, outside);
}

}  // namespace peakrisk::families_detail

#endif
