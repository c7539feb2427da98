// Gamma family variates: gamma, beta on an interval, chi-square and
// Student t, from the system's uniform values (uniform01) and standard
// normal deviates (normal_deviate). They draw through the state-word forms,
// whose process-wide generator every such draw shares, and are not
// reentrant. The state pointer comes last. exp, ln and powers are the
// program's own (numeric/exp_log.hpp): a draw is the same bits on every
// machine.
//
// gamma_rv(shape, scale) draws a gamma variate of scale 1 by one of two exact
// rejection methods and multiplies it by scale:
//   shape <= 1 (1 included): Ahrens and Dieter's GS, with b = (E + shape)/E;
//     p = b*u1; p <= 1: x = p^(1/shape), accepted when u2 <= exp(-x);
//     p > 1: x = -ln((b - p)/shape), accepted when u2 <= x^(shape - 1).
//   shape > 1: Cheng's GB, with a = 1/sqrt(2 shape - 1), b = shape - ln 4,
//     c = shape + 1/a; v = clamp700(a ln(u1/(1 - u1))), x = shape*exp(v),
//     z = u1*u1*u2, r = b + c*v - x; accepted when r + d - 4.5 z >= 0
//     (d = 1 + ln 4.5) or else when ln z <= r.
// Both take two uniform values per try and try without limit; the expected
// number of tries is below 1.4 for GS and below 1.5 for GB. E, ln 4 and
// 1 + ln 4.5 are held as the decimals 2.7182818284591, 1.3862943611199 and
// 2.50407739677627. A shape <= 0 (or not a number) ends the run with
// "shape <= 0 in gamma_rv" before anything is drawn.
#pragma once

#include <cstdint>

namespace peakrisk {

// x limited to [-700, 700], so that exp of it stays finite.
double clamp700(double x);

double gamma_rv(double shape, double scale, std::int32_t* state);

// lo + (hi - lo)*g1/(g1 + g2) with g1 = gamma_rv(p, 1) drawn first, then
// g2 = gamma_rv(q, 1): the beta variate with shapes p and q on [lo, hi].
// A shape <= 0 (or not a number) ends the run with "shape <= 0 in beta_rv"
// before anything is drawn.
double beta_rv(double p, double q, double lo, double hi, std::int32_t* state);

// n <= 5: the sum of n squared deviates (0.0 without a draw for n <= 0);
// n >= 6: gamma_rv(n*0.5, 2.0), one gamma draw by GB.
double chisq_rv(std::int32_t n, std::int32_t* state);

// z/sqrt(c/n): one deviate z first, then c = chisq_rv(n). n <= 0 ends the run
// with "degrees of freedom <= 0 in student_t_rv" before anything is drawn.
double student_t_rv(std::int32_t n, std::int32_t* state);

}  // namespace peakrisk
