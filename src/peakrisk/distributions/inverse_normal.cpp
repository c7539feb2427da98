#include "peakrisk/distributions/inverse_normal.hpp"

#include <algorithm>
#include <cmath>

#include "peakrisk/distributions/internal/qnormal_body.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/views.hpp"

namespace peakrisk {

namespace {

// The tails' deviate at r = sqrt(-ln min(p, 1 - p)), negative below.
double tail_deviate(double r, bool below) {
  const double v =
      r <= 5.0 ? near_tail(r) : poly(far_num, r - 5.0) / poly(far_den, r - 5.0);
  return below ? -v : v;
}

}  // namespace

double qnormal(double p) {
  if (p == 1.0) return 20.0;
  if (p == 0.0) return -20.0;
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.425) return central(q);
  const double r = q < 0.0 ? p : 1.0 - p;
  if (!(r > 0.0)) return 0.0;
  return tail_deviate(std::sqrt(-portable_log(r)), q < 0.0);
}

void qnormals(std::int32_t count, dvec p, dvec z) {
  constexpr std::int32_t block = 256;
  double held[block], tails[block];  // the block's p (z may be p), the tails' r
  std::int32_t at[block];
  for (std::int32_t start = 1; start <= count; start += block) {
    const std::int32_t len = std::min(block, count - start + 1);
    // Every value by the central form first, as if it were central; the
    // tails' (and the edges') positions noted, to be done again below.
    for (std::int32_t i = 0; i < len; ++i) held[i] = p[start + i];
    std::int32_t n_tail = 0;
    for (std::int32_t i = 0; i < len; ++i) {
      const double q = held[i] - 0.5;
      z[start + i] = central(q);
      at[n_tail] = i;
      n_tail += !(std::fabs(q) <= 0.425);
    }
    if (n_tail == 0) continue;
    // The tails: r = min(p, 1 - p) > 0 logged together; p of 0 or 1 and
    // values outside [0, 1] as qnormal takes them.
    std::int32_t n_log = 0;
    for (std::int32_t k = 0; k < n_tail; ++k) {
      const double v = held[at[k]];
      const double q = v - 0.5;
      const double r = q < 0.0 ? v : 1.0 - v;
      if (v == 1.0 || v == 0.0 || !(r > 0.0)) {
        z[start + at[k]] = qnormal(v);
        continue;
      }
      at[n_log] = at[k];
      tails[n_log++] = r;
    }
    const dvec t = convert_dvector(tails, 1, n_log);
    portable_logs(n_log, t, t);
    for (std::int32_t k = 0; k < n_log; ++k)
      z[start + at[k]] = tail_deviate(std::sqrt(-tails[k]), held[at[k]] - 0.5 < 0.0);
  }
}

double qlognormal(double p, double mu, double sigma) {
  return portable_exp(qnormal(p) * sigma + mu);
}

}  // namespace peakrisk
