#include "numeric/select.hpp"

#include <algorithm>

namespace peakrisk {

namespace {

// Places ranks[lo..hi) within first..last (0-based positions base + rank - 1).
void select_range(double* base, double* first, double* last, const std::int32_t* ranks,
                  int lo, int hi) {
  if (lo >= hi || first >= last) return;
  const int mid = lo + (hi - lo) / 2;
  double* nth = base + (ranks[mid] - 1);
  std::nth_element(first, nth, last);
  // Ranks equal to the middle one are in place already.
  int left_end = mid;
  while (left_end > lo && ranks[left_end - 1] == ranks[mid]) --left_end;
  int right_begin = mid + 1;
  while (right_begin < hi && ranks[right_begin] == ranks[mid]) ++right_begin;
  select_range(base, first, nth, ranks, lo, left_end);
  select_range(base, nth + 1, last, ranks, right_begin, hi);
}

}  // namespace

void select_ranks(std::uint32_t n, dvec arr, const std::int32_t* ranks, int count) {
  if (n == 0) return;
  double* base = &arr[1];
  select_range(base, base, base + n, ranks, 0, count);
}

}  // namespace peakrisk
