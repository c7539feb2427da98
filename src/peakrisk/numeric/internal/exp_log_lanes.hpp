// The array forms of exp_log.hpp at a chosen width, for the tests, which run
// every path: 1 value at a time, 2 (one pair) or 4 (two pairs). Every width
// gives the same bits; the array forms themselves use the widest the build
// has. False, and nothing written, for a width the build does not have. Not
// installed.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

bool portable_exps_lanes(int lanes, std::int32_t count, dvec x, dvec y);
bool portable_logs_lanes(int lanes, std::int32_t count, dvec x, dvec y);
bool portable_log10s_lanes(int lanes, std::int32_t count, dvec x, dvec y);

}  // namespace peakrisk
