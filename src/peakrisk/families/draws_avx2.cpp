// The families' years in the four lanes of AVX2 (draws_wide.hpp). The build
// compiles this file alone for AVX2 (never with fused multiply-add), and
// only a processor that has it calls here.
#include "peakrisk/families/internal/draws_wide.hpp"

#if defined(PEAKRISK_WIDE_LANES)

#include "peakrisk/numeric/internal/exp_log_rows_avx2.hpp"
#include "peakrisk/numeric/internal/lanes_avx2.hpp"
// After the lane type and its rows, as it requires.
#include "peakrisk/families/internal/year_lanes.hpp"

namespace peakrisk::families_detail {

std::int32_t years_avx2(const lognormal_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, dvec u, dvec x) {
  return years_blocks<v4>(t, log10, first, count, u, x);
}
std::int32_t years_avx2(const weibull_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, dvec u, dvec x) {
  return years_blocks<v4>(t, log10, first, count, u, x);
}
std::int32_t years_avx2(const gumbel_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, dvec u, dvec x) {
  return years_blocks<v4>(t, log10, first, count, u, x);
}
std::int32_t years_avx2(const gev_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, dvec u, dvec x) {
  return years_blocks<v4>(t, log10, first, count, u, x);
}

}  // namespace peakrisk::families_detail

#endif
