// Order statistics without a full sort.
//
// select_ranks rearranges arr[1..n] so that for every requested rank r the
// element arr[r] holds the value that arr[r] would hold after sort(n, arr):
// the r-th smallest. Elements between the ranks are left partitioned, not
// sorted. The ranks are selected by divide and conquer: the middle requested
// rank is placed by one selection over the whole range, then the lower ranks
// are selected to its left and the upper ranks to its right, so m ranks cost
// about n log2(m + 1) element steps on average instead of the n log2(n) of a
// sort. The values found are exactly those of the sort; only the order of
// the other elements differs. No heap use.
#pragma once

#include <cstdint>

#include "numeric/arrays.hpp"

namespace peakrisk {

// ranks[0..count-1]: ascending, each in 1..n (repeats allowed).
void select_ranks(std::uint32_t n, dvec arr, const std::int32_t* ranks, int count);

}  // namespace peakrisk
