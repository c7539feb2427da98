// Conversions from an arithmetic mean and standard deviation to the
// parameters that the lognormal and beta generators take. Closed forms;
// nothing is validated.
#pragma once

namespace peakrisk {

// The mean mu and standard deviation sigma of ln X for the lognormal X with
// the given mean and sd: w = 1 + (sd/mean)^2, mu = ln(mean/sqrt(w)),
// sigma = sqrt(ln w), ln w taken as log1p((sd/mean)^2) so that sigma keeps
// its relative accuracy (a few units in the last place) however small the
// ratio. Divides by mean unchecked (mean == 0 gives NaN or infinities);
// sd == 0 gives mu = ln(mean) and sigma = 0.
void lognormal_params(double mean, double sd, double* mu, double* sigma);

// Moment estimates of the shapes of a beta distribution on [lo, hi] with the
// given mean and sd, for beta_rv(alpha, beta, lo, hi):
//   m = mean^2 - mean*lo - mean*hi + sd^2 + lo*hi   (= (mean - lo)(mean - hi) + sd^2)
//   alpha = (mean - lo)*m / ((lo - hi)*sd^2),  beta = -(mean - hi)*m / ((lo - hi)*sd^2)
// Divides by (lo - hi)*sd^2 unchecked, and yields shapes <= 0, unreported,
// when sd^2 >= (mean - lo)*(hi - mean).
void beta_params(double mean, double sd, double lo, double hi, double* alpha,
                 double* beta);

}  // namespace peakrisk
