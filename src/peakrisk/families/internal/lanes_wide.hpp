// The families' work on the wider lanes (lanes_avx2.cpp, lanes_avx512.cpp),
// each compiled for its own instruction set, from first while a whole block
// fits, returning the first i not done: years_*, as years_blocks of
// year_lanes.hpp, the years of the uniforms from first or (log10) their decimal
// logarithms into x; gev_points_*, as gev_points_in_blocks of
// gev_points.hpp, the GEV fit's values of the points x[first..n - 1]. Only
// for a path that has_lane_path; built where PEAKRISK_WIDE_LANES is. Not
// installed.
#pragma once

#include <cstdint>

#include "peakrisk/families/gev.hpp"
#include "peakrisk/families/gumbel.hpp"
#include "peakrisk/families/internal/gev_points.hpp"
#include "peakrisk/families/lognormal.hpp"
#include "peakrisk/families/weibull.hpp"
#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk::families_detail {

// The uniforms of the years: u[i], or where values is given the uniform of
// the table value values[i] (uniform01_of of random/uniform.hpp).
struct year_uniforms {
  dvec u;
  ivec values;
};

std::int32_t years_avx2(const lognormal_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, const year_uniforms& u, dvec x);
std::int32_t years_avx2(const weibull_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, const year_uniforms& u, dvec x);
std::int32_t years_avx2(const gumbel_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, const year_uniforms& u, dvec x);
std::int32_t years_avx2(const gev_interval& t, bool log10, std::int32_t first,
                        std::int32_t count, const year_uniforms& u, dvec x);

std::int32_t years_avx512(const lognormal_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x);
std::int32_t years_avx512(const weibull_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x);
std::int32_t years_avx512(const gumbel_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x);
std::int32_t years_avx512(const gev_interval& t, bool log10, std::int32_t first,
                          std::int32_t count, const year_uniforms& u, dvec x);

std::int32_t gev_points_avx2(const double* theta, bool derivatives, std::int32_t first,
                             std::int32_t n, const double* x, const gev_columns& c,
                             bool* outside);
std::int32_t gev_points_avx512(const double* theta, bool derivatives, std::int32_t first,
                               std::int32_t n, const double* x, const gev_columns& c,
                               bool* outside);

}  // namespace peakrisk::families_detail
