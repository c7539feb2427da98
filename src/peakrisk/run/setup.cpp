/*
 * Builds the sorted peak record with its moments and tail scale, and compares two set-ups bit for
 * bit. The record is one-based over a zero-based vector: element 0 is padding, and x() is a view
 * of the vector's own storage, so sorting through the view orders the record itself.
 */
#include "peakrisk/run/setup.hpp"

#include <cstring>

#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/moment.hpp"
#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/numeric/views.hpp"

namespace peakrisk {

dvec peak_record::x() const {
  // The view writes nothing; the cast only gives the handle its element type.
  return convert_dvector(const_cast<double*>(sorted.data()) + 1, 1, n);
}

peak_record make_record(const std::vector<double>& peaks, std::int32_t tail) {
  peak_record r;
  r.n = static_cast<std::int32_t>(peaks.size());
  r.tail = tail;
  r.sorted.assign(1, 0.0);
  r.sorted.insert(r.sorted.end(), peaks.begin(), peaks.end());
  const dvec x = r.x();
  // The sort must precede tail_scale, which takes the largest peaks from the upper end of x.
  sort(static_cast<std::uint32_t>(r.n), x);
  moment(x, r.n, &r.mean, &r.variance);
  r.scale = tail_scale(r.n, r.tail, x);
  return r;
}

namespace {

bool same_bits(const double* a, const double* b, std::size_t n) {
  return std::memcmp(a, b, n * sizeof(double)) == 0;
}

}  // namespace

bool same_setup(const run_setup& a, const run_setup& b) {
  const double x[] = {a.intercept, a.intercept_se, a.slope,   a.slope_se,
                      a.rho,       a.min_conc,     a.max_conc};
  const double y[] = {b.intercept, b.intercept_se, b.slope,   b.slope_se,
                      b.rho,       b.min_conc,     b.max_conc};
  // Sizes are compared before the bits, so that memcmp stays inside both vectors; the padding at
  // index 0 is left out.
  return a.title == b.title && a.model == b.model && a.n_outer == b.n_outer &&
         a.n_inner == b.n_inner && same_bits(x, y, std::size(x)) &&
         a.record.n == b.record.n && a.record.tail == b.record.tail &&
         a.record.sorted.size() == b.record.sorted.size() &&
         (a.record.sorted.size() <= 1 ||
          same_bits(a.record.sorted.data() + 1, b.record.sorted.data() + 1,
                    a.record.sorted.size() - 1));
}

}  // namespace peakrisk
