// Order statistics without a full sort.
//
// select_ranks finds, for each requested rank r, the value that arr[r] holds
// after sort(n, arr): the r-th smallest of arr[1..n]. The values found are
// exactly those of the sort; arr is left rearranged (or unchanged), not
// sorted. Precondition: no NaN in arr[1..n] (no caller passes one); with a
// NaN the selection's order is undefined and the values may differ from the
// sort's.
//
// Method. For data that are all non-negative and finite (risks, for
// instance) the bit patterns of the doubles order like their values. A first
// pass finds the smallest and the largest pattern, a second counts the
// elements per bin, the span between them cut into equal bins (about one
// per 16 elements, at most 4096), and the prefix counts tell which bin holds
// each requested rank. A third pass packs the elements of the ranks' bins
// into a per-thread buffer (which grows to the largest share it has held,
// at most 3n/4), grouped by bin, and each group is searched on its
// own: a group whose elements are all equal gives its value at once, a
// large one is binned again over its own span, a small one is searched by
// selection; arr itself is left as it was. Other data (a negative value, an
// infinity), short arrays, and data whose ranks' bins hold more than
// 3n/4 elements take a divide-and-conquer selection instead: the middle
// requested rank is placed by one selection over the whole range, then the
// lower ranks to its left and the upper ranks to its right, leaving arr
// rearranged. The bin counts live in fixed per-thread tables.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/lanes.hpp"

namespace peakrisk {

// ranks[0..count-1]: ascending, each in 1..n (repeats allowed), count <= 128;
// values[i] receives the ranks[i]-th smallest element. On a path of
// lanes.hpp that the processor has (has_lane_path), or on the widest it
// has: the wider paths take the extremes and the packing into the ranks'
// bins in their lanes, which compare and copy only, so the same values.
void select_ranks(lane_path path, std::uint32_t n, dvec arr, const std::int32_t* ranks,
                  int count, double* values);
void select_ranks(std::uint32_t n, dvec arr, const std::int32_t* ranks, int count,
                  double* values);

// The values of x[1..n] above bound (a NaN is not), on a path of lanes.hpp
// that the processor has (has_lane_path): one comparison per value, so the
// same count on every path.
std::int64_t count_above(lane_path path, std::int32_t n, dvec x, double bound);

}  // namespace peakrisk
