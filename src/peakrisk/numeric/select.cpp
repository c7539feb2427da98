#include "peakrisk/numeric/select.hpp"

#include <algorithm>
#include <cstring>

namespace peakrisk {

namespace {

// Places ranks[lo..hi) (1-based within first..last) by divide and conquer.
void select_range(double* first, double* last, const std::int32_t* ranks, int lo, int hi,
                  double* base) {
  if (lo >= hi || first >= last) return;
  const int mid = lo + (hi - lo) / 2;
  double* nth = base + (ranks[mid] - 1);
  std::nth_element(first, nth, last);
  // Ranks equal to the middle one are in place already.
  int left_end = mid;
  while (left_end > lo && ranks[left_end - 1] == ranks[mid]) --left_end;
  int right_begin = mid + 1;
  while (right_begin < hi && ranks[right_begin] == ranks[mid]) ++right_begin;
  select_range(first, nth, ranks, lo, left_end, base);
  select_range(nth + 1, last, ranks, right_begin, hi, base);
}

void select_by_partition(double* a, std::uint32_t n, const std::int32_t* ranks, int count,
                         double* values) {
  select_range(a, a + n, ranks, 0, count, a);
  for (int t = 0; t < count; ++t) values[t] = a[ranks[t] - 1];
}

std::uint64_t bits_of(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// A bin is the top 16 bits below the sign: the exponent and 5 mantissa bits,
// a 32nd of a binade, so that the bins of the ranks hold few elements. Only
// the bins between the smallest and the largest element are touched.
constexpr int bin_shift = 47;
constexpr std::uint32_t n_bins = 1u << 16;
constexpr std::uint64_t first_non_finite =
    0x7ff0000000000000u;  // +inf; NaN and negatives lie above
constexpr std::uint32_t short_array = 64;
constexpr int max_ranks = 16;

}  // namespace

void select_ranks(std::uint32_t n, dvec arr, const std::int32_t* ranks, int count,
                  double* values) {
  if (n == 0 || count <= 0) return;
  double* a = &arr[1];
  if (n < short_array || count > max_ranks) {
    select_by_partition(a, n, ranks, count, values);
    return;
  }

  thread_local std::uint32_t counts[n_bins];  // zero between calls
  thread_local bool target[n_bins];           // false between calls

  std::uint64_t low = ~std::uint64_t{0}, high = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t b = bits_of(a[i]);
    low = std::min(low, b);
    high = std::max(high, b);
    ++counts[(b >> bin_shift) & (n_bins - 1)];
  }
  if (high >= first_non_finite) {
    // The bits no longer order like the values.
    std::fill(counts, counts + n_bins, 0u);
    select_by_partition(a, n, ranks, count, values);
    return;
  }
  const auto bin_lo = static_cast<std::uint32_t>(low >> bin_shift);
  const auto bin_hi = static_cast<std::uint32_t>(high >> bin_shift);

  // The bin of each rank and the rank within it.
  std::uint32_t bin_of[max_ranks];
  std::uint32_t rank_in_bin[max_ranks];
  std::uint32_t below = 0;
  int t = 0;
  for (std::uint32_t k = bin_lo; k <= bin_hi && t < count; ++k) {
    const std::uint32_t c = counts[k];
    while (t < count && static_cast<std::uint32_t>(ranks[t]) <= below + c) {
      bin_of[t] = k;
      rank_in_bin[t] = static_cast<std::uint32_t>(ranks[t]) - below;
      target[k] = true;
      ++t;
    }
    below += c;
  }

  // The elements of the target bins, moved to the front, sorted in bin order
  // make one run; a rank there is its rank in its bin plus the sizes of the
  // target bins below.
  std::uint32_t front = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (target[bits_of(a[i]) >> bin_shift]) std::swap(a[front++], a[i]);
  }
  std::int32_t front_ranks[max_ranks];
  std::uint32_t before = 0;
  for (int r = 0; r < count; ++r) {
    if (r > 0 && bin_of[r] != bin_of[r - 1]) before += counts[bin_of[r - 1]];
    front_ranks[r] = static_cast<std::int32_t>(before + rank_in_bin[r]);
  }
  select_by_partition(a, front, front_ranks, count, values);

  for (int r = 0; r < count; ++r) target[bin_of[r]] = false;
  std::fill(counts + bin_lo, counts + bin_hi + 1, 0u);
}

}  // namespace peakrisk
