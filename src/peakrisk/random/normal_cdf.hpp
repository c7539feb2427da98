// The standard normal cumulative distribution function, by Hart's
// double-precision algorithm (no library error function: its exact values are
// part of every output file).
//
// With z = |x| and e = exp(-z^2/2), the lower tail p = P(Z <= -z) is
//   z < 7.071:  N(z) e / D(z), N and D of degrees 6 and 7 by Horner's rule;
//   z >= 7.071: e / sqrt(2 pi) over the continued fraction
//               z + 1/(z + 2/(z + 3/(z + 4/(z + 0.65)))), innermost first;
// and the result is p for x < 0, 1 - p otherwise. Beyond |x| = 37 it is
// exactly 0.0 or 1.0. The cut-off is the decimal 7.071, not 5 sqrt 2.
//
// Accuracy against 50-digit references (tests/data): absolute error at most
// 2.2e-16 everywhere. Relative error of the lower tail: below 1e-15 down to
// x = -2, 2.5e-13 at -4, 2.9e-9 on the rational side of the cut-off, 8.9e-9
// just beyond it, falling again to 1.7e-13 at -37; the two branches meet at
// the cut-off with a jump of 6.5e-9 relative. x = 0 gives exactly 0.5; a NaN
// gives NaN.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/lanes.hpp"

namespace peakrisk {

// P(Z <= x) for a standard normal Z.
double normal_cdf(double x);

// normal_cdf of x[1..count] into p[1..count] (two distinct vectors): the same
// values, in stages, so that the exponentials run back to back and the
// polynomials over whole blocks, on a path of lanes.hpp that the processor
// has (has_lane_path) or on the widest it has; arguments outside the
// rational body take normal_cdf itself.
void normal_cdfs(lane_path path, std::int32_t count, dvec x, dvec p);
void normal_cdfs(std::int32_t count, dvec x, dvec p);

// normal_cdfs, and p[1], ..., p[count] added to *sum one by one in index
// order: the same sum as that loop after the call, formed inside the
// call's own loop, where the chain of additions costs almost nothing.
void normal_cdfs_summed(lane_path path, std::int32_t count, dvec x, dvec p, double* sum);
void normal_cdfs_summed(std::int32_t count, dvec x, dvec p, double* sum);

// The risks of a probit line: t[i] replaced by t[i] * slope + intercept,
// then normal_cdfs_summed of it; the same values as that loop and that
// call, the line's products in the call's first stage.
void probit_risks_summed(lane_path path, std::int32_t count, dvec t, double slope,
                         double intercept, dvec p, double* sum);

}  // namespace peakrisk
