// Order statistics without a full sort.
//
// select_ranks finds, for each requested rank r, the value that arr[r] holds
// after sort(n, arr): the r-th smallest of arr[1..n]. The values found are
// exactly those of the sort; arr is left rearranged, not sorted.
//
// Method. For data that are all non-negative and finite (risks, for
// instance) the bit patterns of the doubles order like their values, so one
// pass counts the elements per bin of the leading exponent and mantissa
// bits, the prefix counts tell which bin holds each requested rank, a second
// pass moves the elements of those few bins to the front, and a selection
// over that short front finishes. Two cheap passes replace the n log2(n)
// steps of a sort. Any other data (a negative value, an infinity, a NaN),
// and short arrays, take a divide-and-conquer selection instead: the middle
// requested rank is placed by one selection over the whole range, then the
// lower ranks to its left and the upper ranks to its right. No heap use: the
// bin counts live in fixed per-thread tables.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// ranks[0..count-1]: ascending, each in 1..n (repeats allowed), count <= 16;
// values[i] receives the ranks[i]-th smallest element.
void select_ranks(std::uint32_t n, dvec arr, const std::int32_t* ranks, int count,
                  double* values);

}  // namespace peakrisk
