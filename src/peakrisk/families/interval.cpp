#include "peakrisk/families/interval.hpp"

#include "peakrisk/families/internal/tails.hpp"

namespace peakrisk {

interval_mass interval_mass_of(double lo, double hi, double f_lo, double s_lo,
                               double f_hi, double s_hi) {
  interval_mass m;
  m.lo = lo;
  m.hi = hi;
  m.lower = f_lo;
  m.upper = s_hi;
  // The difference of the two values that lie in the far tail cancels; the
  // other pair's does not (for an interval across the median either is
  // exact to an ulp of 1/2).
  const double w = s_lo <= 0.5 ? s_lo - s_hi : f_hi - f_lo;
  m.width = w > 0.0 && lo < hi ? w : 0.0;
  m.empty = !(m.width > 0.0) || m.width < 0x1p-1020;
  if (m.empty) m.width = 0.0;
  return m;
}

tail_point point_of(const interval_mass& m, double u) {
  const double p = m.lower + u * m.width;
  const double q = m.upper + (1.0 - u) * m.width;
  const bool lower = p < 0.5;
  return {families_detail::pick(lower, p, q), lower};
}

double log_lower_of(const interval_mass& m, double u) {
  const double p = m.lower + u * m.width;
  const double q = m.upper + (1.0 - u) * m.width;
  const bool direct = p < 0.5;
  return families_detail::log_of_sum(families_detail::pick(direct, p, 1.0),
                                     families_detail::pick(direct, 0.0, -q));
}

double log_upper_of(const interval_mass& m, double u) {
  const double p = m.lower + u * m.width;
  const double q = m.upper + (1.0 - u) * m.width;
  const bool direct = p >= 0.5;
  return families_detail::log_of_sum(families_detail::pick(direct, q, 1.0),
                                     families_detail::pick(direct, 0.0, -p));
}

}  // namespace peakrisk
