#include "peakrisk/run/setup.hpp"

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
  sort(static_cast<std::uint32_t>(r.n), x);
  moment(x, r.n, &r.mean, &r.variance);
  r.scale = tail_scale(r.n, r.tail, x);
  return r;
}

}  // namespace peakrisk
