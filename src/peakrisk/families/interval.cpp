#include "peakrisk/families/interval.hpp"

#include "peakrisk/families/internal/tails.hpp"
#include "peakrisk/numeric/views.hpp"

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

namespace {

constexpr std::int32_t block = 256;

// The unrounded sums of log_lower_of (lower) or log_upper_of, their heads
// logged by the array log, the rests added; times sign (1 or -1, exact).
void log_tails(const interval_mass& m, bool lower, double sign, std::int32_t count,
               dvec u, dvec y) {
  double heads[block], rests[block];
  for (std::int32_t start = 1; start <= count; start += block) {
    const std::int32_t len = count - start + 1 < block ? count - start + 1 : block;
    for (std::int32_t i = 0; i < len; ++i) {
      const double v = u[start + i];
      const double p = m.lower + v * m.width;
      const double q = m.upper + (1.0 - v) * m.width;
      const double held = lower ? p : q, other = lower ? q : p;
      const bool direct = lower ? p < 0.5 : p >= 0.5;
      families_detail::log_parts_of_sum(families_detail::pick(direct, held, 1.0),
                                        families_detail::pick(direct, 0.0, -other),
                                        &heads[i], &rests[i]);
    }
    const dvec h = convert_dvector(heads, 1, len);
    portable_logs(len, h, h);
    for (std::int32_t i = 0; i < len; ++i) y[start + i] = sign * (heads[i] + rests[i]);
  }
}

}  // namespace

void log_lowers(const interval_mass& m, std::int32_t count, dvec u, dvec y) {
  log_tails(m, true, 1.0, count, u, y);
}
void log_uppers(const interval_mass& m, std::int32_t count, dvec u, dvec y) {
  log_tails(m, false, 1.0, count, u, y);
}
void minus_log_lowers(const interval_mass& m, std::int32_t count, dvec u, dvec y) {
  log_tails(m, true, -1.0, count, u, y);
}
void minus_log_uppers(const interval_mass& m, std::int32_t count, dvec u, dvec y) {
  log_tails(m, false, -1.0, count, u, y);
}

}  // namespace peakrisk
