// The families' years on the wider lanes (draws_avx2.cpp, draws_avx512.cpp),
// each compiled for its own instruction set: as years_blocks of
// year_lanes.hpp, the years of u[first..] or (log10) their decimal
// logarithms into x while a whole block fits, returning the first i not
// done. Only for a path that has_lane_path; built where PEAKRISK_WIDE_LANES
// is. Not installed.
#pragma once

#include <cstdint>

#include "peakrisk/families/gev.hpp"
#include "peakrisk/families/gumbel.hpp"
#include "peakrisk/families/lognormal.hpp"
#include "peakrisk/families/weibull.hpp"
#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk::families_detail {

std::int32_t years_avx2(const lognormal_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, dvec u, dvec x);
std::int32_t years_avx2(const weibull_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, dvec u, dvec x);
std::int32_t years_avx2(const gumbel_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, dvec u, dvec x);
std::int32_t years_avx2(const gev_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, dvec u, dvec x);

std::int32_t years_avx512(const lognormal_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, dvec u, dvec x);
std::int32_t years_avx512(const weibull_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, dvec u, dvec x);
std::int32_t years_avx512(const gumbel_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, dvec u, dvec x);
std::int32_t years_avx512(const gev_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, dvec u, dvec x);

}  // namespace peakrisk::families_detail
