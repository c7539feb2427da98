// Order statistics without a full sort.
//
// select_ranks finds, for each requested rank r, the value that arr[r] holds
// after sort(n, arr): the r-th smallest of arr[1..n]. The values found are
// exactly those of the sort; arr is left rearranged (or unchanged), not
// sorted.
//
// Method. For data that are all non-negative and finite (risks, for
// instance) the bit patterns of the doubles order like their values, so one
// pass counts the elements per bin of the leading exponent and mantissa
// bits, and the prefix counts tell which bin holds each requested rank. For
// a few ranks a second pass moves the elements of those few bins to the
// front and a selection over that short front finishes. For many ranks (the
// percentiles of a fine grid) those bins hold most elements: a second pass
// copies them, grouped by bin, into a per-thread buffer (which grows to the
// largest such share it has held), and each group is binned again by the
// next mantissa bits while it is large, then searched by selection; arr
// itself is then left as it was. Any other data (a negative value, an
// infinity, a NaN), and short arrays, take a divide-and-conquer selection
// instead: the middle requested rank is placed by one selection over the
// whole range, then the lower ranks to its left and the upper ranks to its
// right. The bin counts live in fixed per-thread tables.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// ranks[0..count-1]: ascending, each in 1..n (repeats allowed), count <= 128;
// values[i] receives the ranks[i]-th smallest element.
void select_ranks(std::uint32_t n, dvec arr, const std::int32_t* ranks, int count,
                  double* values);

}  // namespace peakrisk
