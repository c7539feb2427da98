// Which table values of the generator give an allowed concentration.
//
// A draw hands out a table value v in 1..largest_table_value and the deviate
// u(v) = uniform01_of(v); the peak distribution makes it the concentration
// Q(v) = peak_quantile(n, k, x, scale, u(v)), which is accepted when
// min_conc <= Q(v) <= max_conc. Q is non-decreasing in v, so the accepted
// values are one run [first, last], found here exactly by a search over v,
// and a draw is accepted or not by its table value alone.
//
// Why Q is non-decreasing, for a sorted record of finite values x[1] >= 0, a
// positive scale, the card's n = 36, k = 3 and every n up to a site file's
// longest record (10000) with 1 <= k <= n - 2 (the tests check the start of
// the tail for each). u(v) is one rounded product, then a cap: monotone.
//  - Within a segment j of the body t = n u, t - j (exact), the difference
//    d = x[j+1] - lower >= 0 and the sum lower + d (t - j) are each rounded
//    once, and rounding is monotone.
//  - At a joint t = j the segment above starts at exactly x[j]. Below it
//    t - (j - 1) <= 1 - 2^-52 (t >= 1 there), so d (t - j + 1) rounds to a
//    double below d, and x[j-1] plus any double below fl(x[j] - x[j-1]) is
//    exactly less than x[j]: the rounded sum is at most x[j]. (The segment
//    from the anchor 0.0 has d = x[1] exactly.)
//  - In the tail 1 - u is exact and neighbouring deviates differ by 4.7e-10,
//    so neighbouring arguments of the logarithm differ by a relative 4.7e-10
//    or more, far beyond the logarithm's error of an ulp: the log falls
//    strictly, and the rest of the formula is monotone.
//  - Where the tail begins, the first deviate above 1 - k/n gives a log
//    argument below 1 (n = 36, k = 3: by 3.3e-9; by 4.7e-14 at least for the
//    other n and k), so the tail starts above x[n-k], while the last body
//    value exceeds x[n-k] by at most d (t - (n - k)) where t reaches n - k
//    (for none of these n and k it does), and scale >= d / k.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// The accepted table values first..last; none when first > last.
struct value_range {
  std::int32_t first;
  std::int32_t last;
};

inline bool holds_no_value(value_range r) {
  return r.first > r.last;
}

// The table values v whose concentration Q(v) lies in [min_conc, max_conc]
// (a bound that is NaN accepts none). The bounds need from one to about
// sixty evaluations of Q: each search starts from the inverse of the
// distribution at its bound and widens until it brackets the exact answer.
value_range accepted_values(std::int32_t n, std::int32_t k, dvec x, double scale,
                            double min_conc, double max_conc);

// The share of all table values that the range holds: its count over
// 2^31 - 2, 0 when it is empty. A run's expected draws per accepted
// concentration are its reciprocal.
double accepted_fraction(value_range r);

}  // namespace peakrisk
