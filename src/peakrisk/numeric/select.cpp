#include "peakrisk/numeric/select.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "peakrisk/numeric/internal/count_above.hpp"
#include "peakrisk/numeric/internal/lanes_sse2.hpp"
#include "peakrisk/numeric/internal/select_wide.hpp"
#include "peakrisk/numeric/internal/twin.hpp"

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

// A level of bins splits the span of bit patterns from the group's smallest
// element to its largest into at most a given number of equal parts: an
// element's bin is (bits - low) >> shift, with the smallest shift that keeps
// the largest element's bin below that number. Each level takes its own
// span, so narrow data get narrow bins, and a group whose elements are all
// equal (a tie: resampled records repeat values) is known at once instead of
// being binned again bit by bit.
//
// The first level has about one bin per 16 elements, and no more bins than
// keep the counts in the first level of cache: finer bins would cost more in
// misses, in clearing and in the search for the ranks than they save.
constexpr std::uint32_t max_bins = 1u << 12;
constexpr std::uint32_t min_bins = 1u << 8;
constexpr std::uint64_t first_non_finite =
    0x7ff0000000000000u;  // +inf; NaN and negatives lie above
constexpr std::uint32_t short_array = 64;
constexpr int max_ranks = 128;
// A group of more than refine_above elements is binned again, into
// n_sub_bins bins over its own span, so that no selection runs over a large
// group.
constexpr std::uint32_t n_sub_bins = 1u << 8;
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

// The smallest and the largest bit pattern of a[0..n), n >= 1; two running
// extremes of each kind, in registers, so that no chain of comparisons runs
// through every element; on the wider paths their lanes, the rest here.
void extremes(lane_path path, const double* a, std::uint32_t n, std::uint64_t* low,
              std::uint64_t* high) {
  std::uint64_t lo = ~std::uint64_t{0}, lo2 = lo, hi = 0, hi2 = 0;
  std::uint32_t i = 0;
#if defined(PEAKRISK_WIDE_LANES)
  if (path == lane_path::avx512) i = extremes_avx512(a, n, &lo, &hi);
  if (path == lane_path::avx2) i = extremes_avx2(a, n, &lo, &hi);
#else
  (void)path;
#endif
  for (; i + 1 < n; i += 2) {
    const std::uint64_t b = bits_of(a[i]), c = bits_of(a[i + 1]);
    lo = b < lo ? b : lo;
    hi = b > hi ? b : hi;
    lo2 = c < lo2 ? c : lo2;
    hi2 = c > hi2 ? c : hi2;
  }
  if (i < n) {
    const std::uint64_t b = bits_of(a[n - 1]);
    lo = std::min(lo, b);
    hi = std::max(hi, b);
  }
  *low = std::min(lo, lo2);
  *high = std::max(hi, hi2);
}

struct binning {
  std::uint64_t low;
  int shift;
  std::uint32_t last;  // the bin of the largest element
  std::uint32_t of(double x) const {
    return static_cast<std::uint32_t>((bits_of(x) - low) >> shift);
  }
};

// At most n_bins bins over the bit patterns low..high.
binning bins_over(std::uint64_t low, std::uint64_t high, std::uint32_t n_bins) {
  int shift = 0;
  while (((high - low) >> shift) >= n_bins) ++shift;
  return {low, shift, static_cast<std::uint32_t>((high - low) >> shift)};
}

void select_refined(lane_path path, double* a, double* spare, std::uint32_t n,
                    const std::int32_t* ranks, int count, double* values);

// One level of the many-ranks selection over from[0..n), whose bins have
// the given counts and whose ranks lie in the bins of rb. The elements of the ranks' bins
// are first packed, in order, into spare[0..) (spare may be from itself), then copied
// from there to to[0..) grouped by bin, and each group is searched on its own, its place
// in spare serving as the spare buffer of the next level.
//
// The packing writes every element and advances only past those it keeps,
// so no branch depends on the data and the position stays in a register;
// the elements of the other bins, most of them, never reach the grouping
// copy, whose per-group positions go through memory. That copy runs from
// both ends at once, the front half filling each group upwards from its
// start and the back half downwards from its end, so that the two chains of
// "read a group's next place, write there, advance it" do not wait on each
// other; without a branch, since which group comes next is as good as
// random.
void scatter_select(lane_path path, const double* from, double* to, double* spare,
                    std::uint32_t n, const std::uint32_t* counts,
                    const std::uint8_t* group, const rank_bins& rb, int count,
                    const binning& bins, double* values) {
  const int n_groups = rb.n_groups;
  std::uint32_t start[max_ranks + 1] = {0};
  for (int g = 0; g < n_groups; ++g) start[g + 1] = start[g] + counts[rb.group_bin[g]];
  std::uint32_t kept = 0, i = 0;
#if defined(PEAKRISK_WIDE_LANES)
  // The wider paths compare each lane's bin with those of the groups, when
  // there are few.
  constexpr int few_groups = 8;
  if (path == lane_path::avx512 && n_groups <= few_groups)
    i = pack_avx512(from, n, spare, &kept, bins.low, bins.shift, rb.group_bin, n_groups);
  if (path == lane_path::avx2 && n_groups <= few_groups)
    i = pack_avx2(from, n, spare, &kept, bins.low, bins.shift, rb.group_bin, n_groups);
#endif
  for (; i < n; ++i) {
    const double x = from[i];
    spare[kept] = x;
    kept += group[bins.of(x)] != 0 ? 1u : 0u;
  }
  // Group g + 1 of the table fills to[start[g]..start[g + 1]); no packed
  // element is in group 0.
  double* up[max_ranks + 1] = {to};
  double* down[max_ranks + 1] = {to};
  for (int g = 0; g < n_groups; ++g) {
    up[g + 1] = to + start[g];
    down[g + 1] = to + start[g + 1];
  }
  for (std::uint32_t i = 0, j = kept; i < j;) {
    const double x = spare[i++];
    *up[group[bins.of(x)]]++ = x;
    if (i == j) break;
    const double y = spare[--j];
    *--down[group[bins.of(y)]] = y;
  }
  int t = 0;
  for (int g = 0; g < n_groups; ++g) {
    std::int32_t local[max_ranks];
    const int first = t;
    for (; t < count && rb.bin_of[t] == rb.group_bin[g]; ++t)
      local[t - first] = static_cast<std::int32_t>(rb.rank_in_bin[t]);
    select_refined(path, to + start[g], spare + start[g], start[g + 1] - start[g], local,
                   t - first, values + first);
  }
}

// The ranks within a[0..n), whose bits order like their values; spare[0..n)
// may be overwritten. The counts are taken in two tables, for the two
// halves, for the reason the grouping copy runs from both ends.
void select_refined(lane_path path, double* a, double* spare, std::uint32_t n,
                    const std::int32_t* ranks, int count, double* values) {
  if (n <= refine_above) {
    select_by_partition(a, n, ranks, count, values);
    return;
  }
  std::uint64_t low, high;
  extremes(path, a, n, &low, &high);
  if (low == high) {
    std::fill(values, values + count, a[0]);
    return;
  }
  const binning bins = bins_over(low, high, n_sub_bins);
  std::uint32_t counts[n_sub_bins] = {}, other[n_sub_bins] = {};
  std::uint8_t group[n_sub_bins] = {};
  const std::uint32_t half = n / 2;
  for (std::uint32_t i = 0; i < half; ++i) {
    ++counts[bins.of(a[i])];
    ++other[bins.of(a[half + i])];
  }
  if (n % 2 != 0) ++counts[bins.of(a[n - 1])];
  for (std::uint32_t k = 0; k < n_sub_bins; ++k) counts[k] += other[k];
  rank_bins rb;
  locate_ranks(counts, 0, bins.last, ranks, count, group, &rb);
  scatter_select(path, a, spare, a, n, counts, group, rb, count, bins, values);
}

}  // namespace

void select_ranks(lane_path path, std::uint32_t n, dvec arr, const std::int32_t* ranks,
                  int count, double* values) {
  if (n == 0 || count <= 0) return;
  double* a = &arr[1];
  if (n < short_array || count > max_ranks) {
    select_by_partition(a, n, ranks, count, values);
    return;
  }

  std::uint64_t low, high;
  extremes(path, a, n, &low, &high);
  if (high >= first_non_finite) {
    // The bits no longer order like the values.
    select_by_partition(a, n, ranks, count, values);
    return;
  }
  if (low == high) {
    std::fill(values, values + count, a[0]);
    return;
  }
  const binning bins = bins_over(
      low, high, std::clamp<std::uint32_t>(std::bit_ceil(n) / 16, min_bins, max_bins));
  // Zero between calls: the counts of the two halves, which go to two
  // tables so that runs of ties do not make one chain of increments.
  thread_local std::uint32_t counts[max_bins], other[max_bins];
  // 0 between calls; for a bin that holds a rank, 1 + its index among them.
  thread_local std::uint8_t group[max_bins];
  const std::uint32_t half = n / 2;
  for (std::uint32_t i = 0; i < half; ++i) {
    ++counts[bins.of(a[i])];
    ++other[bins.of(a[half + i])];
  }
  if (n % 2 != 0) ++counts[bins.of(a[n - 1])];
  for (std::uint32_t k = 0; k <= bins.last; ++k) counts[k] += other[k];
  std::fill(other, other + bins.last + 1, 0u);

  rank_bins rb;
  locate_ranks(counts, 0, bins.last, ranks, count, group, &rb);

  // The ranks' bins packed and grouped in per-thread buffers, so that each
  // rank is searched for among the few elements of its own bin: for the five
  // percentiles as for a fine grid this measured faster than one selection
  // over the elements of all the ranks' bins together, which passes over
  // them once per halving of the ranks. The packing writes one place beyond
  // what it keeps. Runs of ties (a resampled record repeats its values) put
  // about half the elements into the bins of a fine grid of ranks, up to
  // two thirds when measured; when the ranks' bins hold more than three
  // quarters, the selection in place takes over, so that neither buffer
  // ever holds more than 3n/4 + 9 values (the wider packing's slack).
  std::uint32_t kept = 0;
  for (int g = 0; g < rb.n_groups; ++g) kept += counts[rb.group_bin[g]];
  if (kept > n / 4 * 3) {
    select_by_partition(a, n, ranks, count, values);
  } else {
    thread_local std::vector<double> buffers[2];
    // Room for the wider paths' packing, which may write 8 places beyond.
    for (auto& b : buffers)
      if (b.size() < kept + 9) b.resize(kept + 9);
    scatter_select(path, a, buffers[0].data(), buffers[1].data(), n, counts, group, rb,
                   count, bins, values);
  }

  for (int g = 0; g < rb.n_groups; ++g) group[rb.group_bin[g]] = 0;
  std::fill(counts, counts + bins.last + 1, 0u);
}

void select_ranks(std::uint32_t n, dvec arr, const std::int32_t* ranks, int count,
                  double* values) {
  select_ranks(widest_lane_path(), n, arr, ranks, count, values);
}

std::int64_t count_above(lane_path path, std::int32_t n, dvec x, double bound) {
  // The path's blocks, then SSE2's two pairs for what is left of a wider
  // path, then one at a time.
  const double* const a = &x[1];
  std::int64_t above = 0;
  std::int32_t i = 0;
#if defined(PEAKRISK_WIDE_LANES)
  if (path == lane_path::avx512) i = count_above_avx512(i, n, a, bound, &above);
  if (path == lane_path::avx2) i = count_above_avx2(i, n, a, bound, &above);
#endif
#if defined(__SSE2__)
  if (path != lane_path::scalar)
    i = count_above_in_blocks<twin<d2>>(i, n, a, bound, &above);
#endif
  for (; i < n; ++i) above += a[i] > bound;
  return above;
}

}  // namespace peakrisk
