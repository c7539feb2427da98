// The allowed interval [lo, hi] under a continuous distribution and the
// truncated draw by inversion, shared by the families.
//
// A year's draw takes one uniform u in (0, 1) and the point of cumulative
// probability F(lo) + u (F(hi) - F(lo)). That point is held twice, as
//   p = F(lo) + u w           (its lower-tail probability) and
//   q = S(hi) + (1 - u) w     (its upper-tail probability, S = 1 - F),
// with w = F(hi) - F(lo) formed from whichever of F and S does not cancel.
// Each is a sum of two non-negative terms, so each keeps its relative
// accuracy however far into its tail the interval lies; a family inverts
// through its quantile at p where p < 1/2 and through its inverse survival
// function at q otherwise. No rejection and no loop: one uniform a year.
//
// The families whose support reaches below 0 (Gumbel, GEV) are cut at 0
// too: a concentration is not negative, and its log10 is taken. An
// interval whose probability w is not positive in doubles (both ends
// beyond about 1e-308 in the same tail, or lo >= hi) is empty: the caller
// must not draw from it (a draw then gives lo or hi).
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// F, S, ln F and ln S at one point, from one evaluation (each family's
// tails(d, x); cdf, sf, log_cdf and log_sf give its members).
struct tail_values {
  double f, s, log_f, log_s;
};

struct interval_mass {
  double lower = 0.0;  // F(lo)
  double width = 0.0;  // F(hi) - F(lo)
  double upper = 0.0;  // S(hi)
  double lo = 0.0, hi = 0.0;
  bool empty = true;
};

// From the four tail probabilities of the ends (s_lo = S(lo), ...).
interval_mass interval_mass_of(double lo, double hi, double f_lo, double s_lo,
                               double f_hi, double s_hi);

// The point of u, in the tail where it is held accurately: lower true for
// p < 1/2 (then prob = p), false otherwise (prob = q).
struct tail_point {
  double prob;
  bool lower;
};
tail_point point_of(const interval_mass& m, double u);

// ln p and ln q of the point of u, each within about 1 ulp (the one held
// directly is taken as is, the other as ln(1 - held) from its unrounded sum,
// internal/tails.hpp): no branch on u, so that loops over them can take
// vector lanes.
double log_lower_of(const interval_mass& m, double u);
double log_upper_of(const interval_mass& m, double u);

}  // namespace peakrisk
