// Small exact-arithmetic pieces the families share: a sum in two doubles,
// ln(1 - e^-t), and the logarithm of a probability held as a sum.
#pragma once

#include <cstdint>
#include <cstring>

#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk::families_detail {

// c ? a : b by masks on the bits, so that a loop over data-dependent
// choices has no branch to mispredict (half the years take each side).
inline double pick(bool c, double a, double b) {
  std::uint64_t ua, ub;
  std::memcpy(&ua, &a, sizeof ua);
  std::memcpy(&ub, &b, sizeof ub);
  const std::uint64_t m = std::uint64_t{0} - static_cast<std::uint64_t>(c);
  const std::uint64_t r = (ua & m) | (ub & ~m);
  double v;
  std::memcpy(&v, &r, sizeof v);
  return v;
}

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

// The parts of ln(a + b) for a = 1, -1/2 < b <= 0, or a in (0, 1], b = 0
// (a probability held directly or as 1 minus one): with (s, e) the
// two-sum, ln(a + b) = ln s + e/s + O(e^2), and e (2 - s) stands for e/s
// (s lies in [1/2, 1] wherever e is not 0, so the two differ by e (1 -
// s)^2 / s, below ulp(s)/4 and below a tenth of an ulp of the logarithm).
// head = s for the logarithm, rest = e (2 - s) to add to it.
inline void log_parts_of_sum(double a, double b, double* head, double* rest) {
  double s, e;
  two_sum(a, b, &s, &e);
  *head = s;
  *rest = e * (2.0 - s);
}

inline double log_of_sum(double a, double b) {
  double head, rest;
  log_parts_of_sum(a, b, &head, &rest);
  return portable_log(head) + rest;
}

}  // namespace peakrisk::families_detail
