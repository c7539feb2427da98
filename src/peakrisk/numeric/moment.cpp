/*
 * Reads the data twice, since the deviations need the finished mean: 1, 2, 6 give mean 3 and
 * variance 14 / 2 = 7.
 */
#include "peakrisk/numeric/moment.hpp"

#include "peakrisk/numeric/fatal.hpp"

namespace peakrisk {

void moment(dvec data, std::int32_t n, double* mean, double* variance) {
  // Also keeps the divisor n - 1 from being zero.
  if (n <= 1) fatal_error("n must be at least 2 in moment");
  double s = 0.0;
  for (std::int32_t j = 1; j <= n; ++j) s += data[j];
  const double ave = s / n;
  *mean = ave;
  double var = 0.0, ep = 0.0;
  for (std::int32_t j = 1; j <= n; ++j) {
    const double d = data[j] - ave;
    ep += d;
    var += d * d;
  }
  *variance = (var - ep * ep / n) / (n - 1);
}

}  // namespace peakrisk
