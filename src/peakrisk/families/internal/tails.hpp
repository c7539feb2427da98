// Small exact-arithmetic pieces the families share: a sum in two doubles,
// ln(1 - e^-t), and the logarithm of a probability held as a sum.
#pragma once

#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk::families_detail {

// a + b = s + e exactly (Knuth's two-sum).
inline void two_sum(double a, double b, double* s, double* e) {
  const double t = a + b;
  const double bb = t - a;
  *s = t;
  *e = (a - (t - bb)) + (b - bb);
}

// ln(1 - exp(-t)) for t > 0, by the split of Maechler (2012): the form
// whose argument is not near 1 on either side of t = ln 2.
inline double log1mexp(double t) {
  return t <= 0.6931471805599453 ? portable_log(-portable_expm1(-t))
                                 : portable_log1p(-portable_exp(-t));
}

// ln(a + b) for a + b > 0 with the sum held unrounded: (s, e) = two_sum,
// ln s + e / s. Within about 2 ulp of the exact logarithm of the sum.
inline double log_of_sum(double a, double b) {
  double s, e;
  two_sum(a, b, &s, &e);
  return portable_log(s) + e / s;
}

}  // namespace peakrisk::families_detail
