// Counting the values above a bound over blocks of a lane type (the lanes
// headers, twin.hpp), and the wider paths' forms (select_avx2.cpp,
// select_avx512.cpp; built where PEAKRISK_WIDE_LANES is). A comparison
// decides each value, so every path gives the same count. Internal
// linkage for the template, as exp_log_core.hpp explains. Not installed.
#pragma once

#include <cstdint>

namespace peakrisk {

// The values of x[first..count - 1] (0-based) above bound, in blocks while
// a whole block fits, added to *above; the first i not done.
std::int32_t count_above_avx2(std::int32_t first, std::int32_t count, const double* x,
                              double bound, std::int64_t* above);
std::int32_t count_above_avx512(std::int32_t first, std::int32_t count, const double* x,
                                double bound, std::int64_t* above);

namespace {  // NOLINT(google-build-namespaces): see above

// The same over blocks of V: each lane counts in a double (exact up to
// 2^53), the lanes added at the end.
template <class V>
std::int32_t count_above_in_blocks(std::int32_t first, std::int32_t count,
                                   const double* x, double bound, std::int64_t* above) {
  constexpr int n = V::n;
  V counts(0.0);
  std::int32_t i = first;
  for (; i + n <= count; i += n) counts = counts + ones_above(V::load(x + i), bound);
  double lanes[n];
  store(lanes, counts);
  for (const double c : lanes) *above += static_cast<std::int64_t>(c);
  return i;
}

}  // namespace

}  // namespace peakrisk
