// The inverse of the standard normal distribution function and the
// lognormal quantile built on it.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// z with Phi(z) = p, by AS 241 (PPND16): a rational function of degree 7
// over 7 in r = 0.180625 - q^2 for the central region |q| = |p - 0.5| <=
// 0.425, and in the tails in r = sqrt(-ln min(p, 1 - p)), shifted by 1.6 for
// r <= 5 and by 5 beyond, the lower tail mirrored. The published rational
// approximations are good to about 1e-16 relative; what reaches the caller
// is that plus a few roundings of the evaluation and of the tail's
// logarithm, the program's own: within 3.3 eps (7.3e-16) relative, measured
// against mpmath over 20000 p in the three regions down to 1e-300 (1 - p is
// exact for p >= 0.5, so both tails are alike; near p = 1 it is the spacing
// of the doubles that limits how far into the upper tail a caller can ask).
// Out-of-band results: 20.0 for p == 1, -20.0 for p == 0 (of either sign),
// 0.0 for p outside [0, 1] (or not a number).
double qnormal(double p);

// z[i] = qnormal(p[i]) for i = 1..count, the same bits: the central region
// in one loop without a branch, which vector lanes can take, the tails'
// logarithms by the array log (the same values as portable_log). z may be p.
void qnormals(std::int32_t count, dvec p, dvec z);

// The p-quantile of the lognormal whose logarithm has mean mu and standard
// deviation sigma: exp(qnormal(p)*sigma + mu), the exponential the
// program's own (the error of z*sigma + mu becomes a relative one), so p == 1 gives
// exp(mu + 20*sigma) and p == 0 exp(mu - 20*sigma).
double qlognormal(double p, double mu, double sigma);

}  // namespace peakrisk
