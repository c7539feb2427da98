#include "peakrisk/model/acceptance.hpp"

#include <algorithm>
#include <cmath>

#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

namespace {

constexpr std::int64_t none_above = std::int64_t{largest_table_value} + 1;

// The table value nearest the deviate at which the distribution reaches c:
// where the search for the value of c starts. Only a guess (its rounding is
// not Q's); the search makes the answer exact.
std::int64_t inverse_guess(std::int32_t n, std::int32_t k, dvec x, double scale,
                           double c) {
  double u;
  if (!(c > 0.0)) {
    u = 0.0;
  } else if (c <= x[n - k]) {
    std::int32_t j = 0;
    while (j + 1 < n - k && x[j + 1] <= c) ++j;
    const double lower = j > 0 ? x[j] : 0.0;
    const double d = x[j + 1] - lower;
    u = (j + (d > 0.0 ? (c - lower) / d : 0.0)) / n;
  } else {
    u = 1.0 - static_cast<double>(k) / n * portable_exp(-(c - x[n - k]) / scale);
  }
  const double v = std::round(u / uniform01_smallest);
  return v < 1.0                   ? 1
         : v > largest_table_value ? largest_table_value
                                   : static_cast<std::int64_t>(v);
}

// The smallest v in 1..largest_table_value with holds(v), none_above when
// there is none; holds must be false below some value and true from it on.
// From the guess the step doubles until the answer is bracketed, then the
// bracket is halved.
template <class Predicate>
std::int64_t first_holding(Predicate holds, std::int64_t guess) {
  std::int64_t below = 0, at = none_above;  // holds(below) false, holds(at) true
  if (holds(guess)) {
    at = guess;
    for (std::int64_t step = 1; at - step > below; step *= 2) {
      if (!holds(at - step)) {
        below = at - step;
        break;
      }
      at -= step;
    }
  } else {
    below = guess;
    for (std::int64_t step = 1; below + step < at; step *= 2) {
      if (holds(below + step)) {
        at = below + step;
        break;
      }
      below += step;
    }
  }
  while (at - below > 1) {
    const std::int64_t mid = below + (at - below) / 2;
    (holds(mid) ? at : below) = mid;
  }
  return at;
}

}  // namespace

value_range accepted_values(std::int32_t n, std::int32_t k, dvec x, double scale,
                            double min_conc, double max_conc) {
  auto q = [&](std::int64_t v) {
    return peak_quantile(n, k, x, scale, uniform01_of(static_cast<std::int32_t>(v)));
  };
  const std::int64_t first =
      first_holding([&](std::int64_t v) { return q(v) >= min_conc; },
                    inverse_guess(n, k, x, scale, min_conc));
  if (first == none_above) return {1, 0};
  const std::int64_t above =
      first_holding([&](std::int64_t v) { return !(q(v) <= max_conc); },
                    std::max(first, inverse_guess(n, k, x, scale, max_conc)));
  return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(above - 1)};
}

double accepted_fraction(value_range r) {
  if (holds_no_value(r)) return 0.0;
  return (static_cast<double>(r.last) - r.first + 1.0) / largest_table_value;
}

}  // namespace peakrisk
