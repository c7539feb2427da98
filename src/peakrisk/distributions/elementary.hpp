// Elementary variates from the system's uniform values (uniform01) and
// standard normal deviates (normal_deviate), by direct transformation.
//
// Each call draws a fixed number of underlying values, which fixes the rest
// of the stream: one uniform value for uniform_rv, uniform_int_rv and TriRV,
// one deviate for normal_rv and lognormal_rv, one deviate per try for the two
// restricted generators. They draw through the state-word forms, whose
// process-wide generator every such draw shares, and are not reentrant. The
// state pointer comes last. The lognormal's exp is the program's own
// (numeric/exp_log.hpp): a draw is the same bits on every machine.
#pragma once

#include <cstdint>

namespace peakrisk {

// lo + u*(hi - lo); lo > hi gives values between hi and lo.
double uniform_rv(double lo, double hi, std::int32_t* state);

// lo + trunc(u*n) with n = hi - lo + 1 formed in 64 bits, so that every range
// of 32-bit bounds, the whole range included, is covered without overflow.
// lo == hi returns lo, still drawing its uniform value; lo > hi gives a value
// in hi + 2..lo.
std::int32_t uniform_int_rv(std::int32_t lo, std::int32_t hi, std::int32_t* state);

// The triangular distribution on [min, max] with the given mode, by
// inversion: with f = (mode - min)/(max - min),
//   u > f:  min + (max - min)*(1 - sqrt((1 - f)*(1 - u)))
//   u <= f: min + (max - min)*sqrt(f*u).
// A mode above max or not at least min (a mode that is not a number fails
// too) ends the run with "bad mode in TriRV" before anything is drawn.
// min == max returns min after drawing its uniform value as usual.
double TriRV(double min, double max, double mode, std::int32_t* state);

// z*sd + mean; sd == 0 returns the mean exactly and still draws.
double normal_rv(double mean, double sd, std::int32_t* state);

// z*sd + mean, tried again with a new deviate until it lies in [lo, hi]
// (both bounds inclusive). An empty interval (lo > hi, or a bound that is not
// a number) ends the run with "empty interval in trunc_normal_rv" before
// anything is drawn; an interval of negligible probability is tried for as
// long as it takes.
double trunc_normal_rv(double mean, double sd, double lo, double hi, std::int32_t* state);

// exp(z*sigma + mu): mu and sigma are the mean and the standard deviation of
// the variate's natural logarithm.
double lognormal_rv(double mu, double sigma, std::int32_t* state);

// lognormal_rv(mu, sigma) until the value itself (not its logarithm) lies in
// [lo, hi], both inclusive. An empty interval ends the run with
// "empty interval in trunc_lognormal_rv" before anything is drawn.
double trunc_lognormal_rv(double mu, double sigma, double lo, double hi,
                          std::int32_t* state);

}  // namespace peakrisk
