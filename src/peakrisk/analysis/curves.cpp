/*
 * Evaluates one curve per drawn parameter pair at common points and cuts the family across at each
 * point. A quantile curve is thus pieced together from different members and need not coincide
 * with any one of them.
 */
#include "peakrisk/analysis/curves.hpp"

#include <cmath>

#include "peakrisk/model/dose_response.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/owned.hpp"

namespace peakrisk {

// For 1 to 100 with n = 3 the points are 1, 10 and 100. The end point is appended as given, so
// rounding in the power cannot shift it.
std::vector<double> log_spaced(double lo, double hi, std::int32_t n) {
  std::vector<double> x;
  const double ratio = hi / lo;
  for (std::int32_t i = 0; i < n - 1; ++i)
    x.push_back(lo * portable_pow(ratio, i / (n - 1.0)));
  x.push_back(hi);
  return x;
}

std::vector<std::vector<double>> pointwise_quantiles(dmat family, std::int32_t n,
                                                     std::int32_t m,
                                                     std::span<const rank_level> levels) {
  std::vector<std::vector<double>> result(levels.size());
  // One buffer serves all points: it is refilled for each, and sample_quantiles rearranges its own
  // copy.
  std::vector<double> column(static_cast<std::size_t>(m));
  for (std::int32_t p = 1; p <= n; ++p) {
    for (std::int32_t j = 1; j <= m; ++j)
      column[static_cast<std::size_t>(j - 1)] = family[p][j];
    const std::vector<double> q = sample_quantiles(column, levels);
    for (std::size_t l = 0; l < levels.size(); ++l) result[l].push_back(q[l]);
  }
  return result;
}

std::vector<std::vector<double>> probit_band(std::span<const double> doses, dvec slope,
                                             dvec intercept, std::int32_t m,
                                             std::span<const rank_level> levels) {
  const auto n = static_cast<std::int32_t>(doses.size());
  // The matrix, slope and intercept are indexed from 1 but doses from 0, hence p - 1 below.
  const owned_dmatrix risks(1, n, 1, m);
  for (std::int32_t p = 1; p <= n; ++p)
    for (std::int32_t j = 1; j <= m; ++j)
      risks[p][j] =
          probit_risk(doses[static_cast<std::size_t>(p - 1)], slope[j], intercept[j]);
  return pointwise_quantiles(risks.get(), n, m, levels);
}

}  // namespace peakrisk
