// Ascending in-place sorts of one-based double vectors (elements 1..n).
//
// Quicksort with median-of-three partitioning, an explicit stack of pending
// ranges (NSTACK = 50 entries, taken from the heap for each call) and straight
// insertion for ranges of at most 7 elements. The longer part of a partition
// is always the one pushed (the right part on a tie), so at most log2(n)
// ranges are pending. Equal elements stop both partition scans and are
// swapped: the sort is not stable, and sort2 permutes its second vector
// accordingly on ties. Index 0 is never read or written; n = 0 touches
// nothing. All index arithmetic is unsigned 32-bit.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

inline constexpr std::int32_t NSTACK = 50;

// arr[1..n] ascending. Stack overflow: "NSTACK too small in sort.".
void sort(std::uint32_t n, dvec arr);

// arr[1..n] ascending, every move of arr applied to brr as well; only arr is
// compared. Stack overflow: " Oh! Oh! NSTACK too small in sort2.".
void sort2(std::uint32_t n, dvec arr, dvec brr);

// Each row 1..rows of m sorted over columns 1..cols on its own, through one
// scratch vector.
void sort_rows(dmat m, std::int32_t rows, std::int32_t cols);

}  // namespace peakrisk
