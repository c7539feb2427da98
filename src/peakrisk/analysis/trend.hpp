// Whether the record is steady: the Mann-Kendall test of a trend and Sen's
// slope, for peaks x[1..n] in years t[1..n] (any order; ties allowed in
// both).
//
// S = sum over pairs i < j of sign(x_j - x_i) sign(t_j - t_i). Kendall's tau
// is reported as tau-b, S / sqrt((n0 - n1)(n0 - n2)) with n0 = n(n - 1)/2
// and n1, n2 the tied pairs of the peaks and of the years: peaks are often
// rounded to a tenth and tie, and tau-b takes the tied pairs out of its
// denominator where tau-a (S / n0) counts them against the association; it
// is also SciPy's kendalltau. The variance of S under no trend, with the
// ties of both (Kendall, Rank Correlation Methods, ch. 4; with distinct
// years it is the Mann-Kendall form [n(n-1)(2n+5) - sum t(t-1)(2t+5)]/18):
//   V = [v0 - vx - vt]/18 + sx2 st2 / (9 n(n-1)(n-2)) + sx1 st1 / (2 n(n-1)),
//   v0 = n(n-1)(2n+5), vx = sum over tie groups of size m of m(m-1)(2m+5),
//   sx1 = sum m(m-1), sx2 = sum m(m-1)(m-2) (the same for the years).
// z = (S - sign S)/sqrt(V), the continuity correction of the normal
// approximation, and the two-sided p = 2 Phi(-|z|) (random/normal_cdf.hpp:
// measured against mpmath within 5e-16 relative for p above 0.1, 1.3e-13
// at 6.4e-5 and 1.8e-11 at 2.2e-6, the normal cdf's own accuracy there).
//
// Sen's slope is the median of the pairwise slopes (x_j - x_i)/(t_j - t_i)
// over the pairs of distinct years (the mean of the two middle ones for an
// even count), in the peaks' units per year unit. Up to 2^22 pairs they are
// kept and the median selected (numeric/select.hpp); beyond, the median is
// found without storing them, by bisection over the doubles with a count of
// the slopes at or below each candidate (64 counts of every pair).
//
// Edges: with n < 2, or all peaks or all years equal, the test is not
// defined (defined false): S, tau and z 0, p 1. Without a pair of distinct
// years the slope is 0.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

struct trend_result {
  std::int32_t n = 0;
  double s = 0.0;
  double variance = 0.0;
  double kendall_tau = 0.0;  // tau-b
  double z = 0.0;
  double p_value = 1.0;
  double sen_slope = 0.0;  // units per year
  bool defined = false;
};

trend_result mann_kendall(std::int32_t n, dvec years, dvec peaks);

// The median of the pairwise slopes alone.
double sen_slope(std::int32_t n, dvec years, dvec peaks);

}  // namespace peakrisk
