/*
 * Sorts one-based vectors in place through a single quicksort template, instantiated with or
 * without a companion vector that follows each move. A loop works on one current range: a short
 * one is finished by insertion and the next pending range popped, a longer one is partitioned, its
 * larger part pushed and its smaller part kept. The entry points return early on empty input and
 * own the stack for the length of the call; the row sort runs the plain sort on a copy of each
 * row.
 */
#include "peakrisk/numeric/sort.hpp"

#include <utility>

#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/numeric/owned.hpp"

namespace peakrisk {

namespace {

constexpr std::uint32_t insertion_limit = 7;

// Carries every move of the sorted vector to a companion vector; the plain
// sort uses the version that carries nothing.
struct no_companion {
  void swap(std::uint32_t, std::uint32_t) const {}
  double get(std::uint32_t) const { return 0.0; }
  void set(std::uint32_t, double) const {}
};

struct companion {
  dvec brr;
  void swap(std::uint32_t i, std::uint32_t j) const {
    std::swap(brr[static_cast<std::int32_t>(i)], brr[static_cast<std::int32_t>(j)]);
  }
  double get(std::uint32_t i) const { return brr[static_cast<std::int32_t>(i)]; }
  void set(std::uint32_t i, double v) const { brr[static_cast<std::int32_t>(i)] = v; }
};

template <class Companion>
void quicksort(std::uint32_t n, dvec arr, Companion other, ivec stack,
               const char* overflow_message) {
  auto at = [arr](std::uint32_t i) -> double& {
    return arr[static_cast<std::int32_t>(i)];
  };
  auto swap_both = [&](std::uint32_t i, std::uint32_t j) {
    std::swap(at(i), at(j));
    other.swap(i, j);
  };

  std::uint32_t l = 1, r = n;
  std::int32_t used = 0;
  for (;;) {
    if (r - l < insertion_limit) {
      for (std::uint32_t j = l + 1; j <= r; ++j) {
        const double a = at(j);
        const double b = other.get(j);
        std::uint32_t i = j - 1;
        // A range with l > 1 needs no test against l: the element just left of it is no larger
        // than any in the range, so the scan stops there. For l = 1 the test i >= 1 keeps index 0
        // from being read.
        while (i >= 1 && at(i) > a) {
          at(i + 1) = at(i);
          other.set(i + 1, other.get(i));
          --i;
        }
        at(i + 1) = a;
        other.set(i + 1, b);
      }
      if (used == 0) break;
      r = static_cast<std::uint32_t>(stack[used]);
      l = static_cast<std::uint32_t>(stack[used - 1]);
      used -= 2;
      continue;
    }

    // Median of three: smallest at l + 1, median at l (the pivot), largest at r.
    const std::uint32_t k = (l + r) >> 1;
    swap_both(k, l + 1);
    if (at(l + 1) > at(r)) swap_both(l + 1, r);
    if (at(l) > at(r)) swap_both(l, r);
    if (at(l + 1) > at(l)) swap_both(l + 1, l);

    // The ends act as sentinels: at(r) >= a stops the upward scan and at(l + 1) <= a the downward
    // one, so neither loop needs a bound.
    std::uint32_t i = l + 1, j = r;
    const double a = at(l);
    const double b = other.get(l);
    for (;;) {
      do ++i;
      while (at(i) < a);
      do --j;
      while (at(j) > a);
      if (j < i) break;
      swap_both(i, j);
    }
    at(l) = at(j);
    other.set(l, other.get(j));
    at(j) = a;
    other.set(j, b);

    used += 2;
    if (used > NSTACK) fatal_error(overflow_message);
    // With l = 1, r = 20, j = 8 and i = 9 the right part has 12 elements and the left 7, so 9..20
    // is pushed and 1..7 goes straight to insertion.
    if (r - i + 1 >= j - l) {
      stack[used] = static_cast<std::int32_t>(r);
      stack[used - 1] = static_cast<std::int32_t>(i);
      r = j - 1;
    } else {
      stack[used] = static_cast<std::int32_t>(j - 1);
      stack[used - 1] = static_cast<std::int32_t>(l);
      l = i;
    }
  }
}

}  // namespace

void sort(std::uint32_t n, dvec arr) {
  // With n = 0 the unsigned r - l would wrap to 4294967295 and send the empty range to the
  // partition.
  if (n == 0) return;
  const owned_lvector stack(1, NSTACK);
  quicksort(n, arr, no_companion{}, stack.get(), "NSTACK too small in sort.");
}

void sort2(std::uint32_t n, dvec arr, dvec brr) {
  if (n == 0) return;
  const owned_ivector stack(1, NSTACK);
  quicksort(n, arr, companion{brr}, stack.get(), " Oh! Oh! NSTACK too small in sort2.");
}

void sort_rows(dmat m, std::int32_t rows, std::int32_t cols) {
  if (cols < 1) return;
  const owned_dvector owner(1, cols);
  const dvec scratch = owner.get();
  for (std::int32_t i = 1; i <= rows; ++i) {
    dvec row = m[i];
    for (std::int32_t j = 1; j <= cols; ++j) scratch[j] = row[j];
    sort(static_cast<std::uint32_t>(cols), scratch);
    for (std::int32_t j = 1; j <= cols; ++j) row[j] = scratch[j];
  }
}

}  // namespace peakrisk
