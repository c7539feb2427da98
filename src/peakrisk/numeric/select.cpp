#include "peakrisk/numeric/select.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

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
constexpr int max_ranks = 128;
// Up to this many ranks one selection over the whole front finds them. With
// more, the ranks' bins hold most elements and that selection would pass
// over them once per halving of the ranks, so the elements of the ranks'
// bins are copied out grouped by bin instead and each group is searched on
// its own.
constexpr int few_ranks = 16;
// A group of more than refine_above elements is binned again by the next
// sub_bits bits, and so on down the mantissa, so that no selection runs over
// a large group.
constexpr int sub_bits = 8;
constexpr std::uint32_t n_sub_bins = 1u << sub_bits;
constexpr std::uint32_t refine_above = 256;

// Where the ranks fall among the bins: each rank's bin and its rank within
// the bin, and the distinct bins of the ranks, ascending.
struct rank_bins {
  std::uint32_t bin_of[max_ranks];
  std::uint32_t rank_in_bin[max_ranks];
  std::uint32_t group_bin[max_ranks];
  int n_groups = 0;
};

// rank_bins from the counts of bins lo..hi, marking group[bin] with 1 + the
// index of each distinct bin.
void locate_ranks(const std::uint32_t* counts, std::uint32_t lo, std::uint32_t hi,
                  const std::int32_t* ranks, int count, std::uint8_t* group,
                  rank_bins* rb) {
  std::uint32_t below = 0;
  int t = 0;
  for (std::uint32_t k = lo; k <= hi && t < count; ++k) {
    const std::uint32_t c = counts[k];
    while (t < count && static_cast<std::uint32_t>(ranks[t]) <= below + c) {
      rb->bin_of[t] = k;
      rb->rank_in_bin[t] = static_cast<std::uint32_t>(ranks[t]) - below;
      if (group[k] == 0) {
        rb->group_bin[rb->n_groups] = k;
        group[k] = static_cast<std::uint8_t>(++rb->n_groups);
      }
      ++t;
    }
    below += c;
  }
}

std::uint32_t bin_at(double x, int shift, std::uint32_t mask) {
  return static_cast<std::uint32_t>(bits_of(x) >> shift) & mask;
}

// Moves the elements of the marked bins to the front; returns its size.
std::uint32_t move_to_front(double* a, std::uint32_t n, const std::uint8_t* group,
                            int shift, std::uint32_t mask) {
  std::uint32_t front = 0;
  for (std::uint32_t i = 0; i < n; ++i)
    if (group[bin_at(a[i], shift, mask)] != 0) std::swap(a[front++], a[i]);
  return front;
}

void select_refined(double* a, double* spare, std::uint32_t n, const std::int32_t* ranks,
                    int count, double* values, int shift);

// One level of the many-ranks selection over from[0..n), whose bins (the
// mask bits from shift up) have the given counts and whose ranks lie in the
// bins of rb: every element is copied to to[0..n) grouped by bin, the groups
// of the ranks' bins first, and each of those is searched on its own, its
// place in from serving as the spare buffer of the next level.
//
// The copy runs from both ends at once, the front half filling each group
// upwards from its start and the back half downwards from its end, so that
// the two chains of "read a group's next place, write there, advance it" do
// not wait on each other; without a branch, since which group comes next is
// as good as random.
void scatter_select(const double* from, double* to, double* from_spare, std::uint32_t n,
                    const std::uint32_t* counts, const std::uint8_t* group,
                    const rank_bins& rb, int count, int shift, std::uint32_t mask,
                    double* values) {
  const int n_groups = rb.n_groups;
  std::uint32_t start[max_ranks + 1] = {0};
  for (int g = 0; g < n_groups; ++g) start[g + 1] = start[g] + counts[rb.group_bin[g]];
  // Group 0 is every other bin: the places after the ranks' groups.
  double* up[max_ranks + 1];
  double* down[max_ranks + 1];
  up[0] = to + start[n_groups];
  down[0] = to + n;
  for (int g = 0; g < n_groups; ++g) {
    up[g + 1] = to + start[g];
    down[g + 1] = to + start[g + 1];
  }
  for (std::uint32_t i = 0, j = n; i < j;) {
    const double x = from[i++];
    *up[group[bin_at(x, shift, mask)]]++ = x;
    if (i == j) break;
    const double y = from[--j];
    *--down[group[bin_at(y, shift, mask)]] = y;
  }
  int t = 0;
  for (int g = 0; g < n_groups; ++g) {
    std::int32_t local[max_ranks];
    const int first = t;
    for (; t < count && rb.bin_of[t] == rb.group_bin[g]; ++t)
      local[t - first] = static_cast<std::int32_t>(rb.rank_in_bin[t]);
    select_refined(to + start[g], from_spare + start[g], start[g + 1] - start[g], local,
                   t - first, values + first, shift - sub_bits);
  }
}

// The ranks within a[0..n), whose elements share every bit above the next
// sub_bits bits from shift up; spare[0..n) may be overwritten. The counts
// are taken in two tables, for the two halves, for the reason the copy runs
// from both ends.
void select_refined(double* a, double* spare, std::uint32_t n, const std::int32_t* ranks,
                    int count, double* values, int shift) {
  if (n <= refine_above || shift < 0) {
    select_by_partition(a, n, ranks, count, values);
    return;
  }
  std::uint32_t counts[n_sub_bins] = {}, other[n_sub_bins] = {};
  std::uint8_t group[n_sub_bins] = {};
  constexpr std::uint32_t mask = n_sub_bins - 1;
  const std::uint32_t half = n / 2;
  for (std::uint32_t i = 0; i < half; ++i) {
    ++counts[bin_at(a[i], shift, mask)];
    ++other[bin_at(a[half + i], shift, mask)];
  }
  if (n % 2 != 0) ++counts[bin_at(a[n - 1], shift, mask)];
  for (std::uint32_t k = 0; k < n_sub_bins; ++k) counts[k] += other[k];
  rank_bins rb;
  locate_ranks(counts, 0, mask, ranks, count, group, &rb);
  scatter_select(a, spare, a, n, counts, group, rb, count, shift, mask, values);
}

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
  // 0 between calls; for a bin that holds a rank, 1 + its index among them.
  thread_local std::uint8_t group[n_bins];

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

  rank_bins rb;
  locate_ranks(counts, bin_lo, bin_hi, ranks, count, group, &rb);

  if (count <= few_ranks) {
    // The elements of the target bins, moved to the front, sorted in bin
    // order make one run; a rank there is its rank in its bin plus the sizes
    // of the target bins below.
    const std::uint32_t front = move_to_front(a, n, group, bin_shift, n_bins - 1);
    std::int32_t front_ranks[max_ranks];
    std::uint32_t before = 0;
    for (int r = 0; r < count; ++r) {
      if (r > 0 && rb.bin_of[r] != rb.bin_of[r - 1]) before += counts[rb.bin_of[r - 1]];
      front_ranks[r] = static_cast<std::int32_t>(before + rb.rank_in_bin[r]);
    }
    select_by_partition(a, front, front_ranks, count, values);
  } else {
    thread_local std::vector<double> buffers[2];
    for (auto& b : buffers)
      if (b.size() < n) b.resize(n);
    scatter_select(a, buffers[0].data(), buffers[1].data(), n, counts, group, rb, count,
                   bin_shift, n_bins - 1, values);
  }

  for (int g = 0; g < rb.n_groups; ++g) group[rb.group_bin[g]] = 0;
  std::fill(counts + bin_lo, counts + bin_hi + 1, 0u);
}

}  // namespace peakrisk
