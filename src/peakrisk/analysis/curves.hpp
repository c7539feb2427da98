// Curve grids: points spaced on a log scale, the pointwise quantiles of a
// family of curves, and the family of probit dose-risk curves of drawn
// (slope, intercept) pairs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "peakrisk/analysis/order_statistics.hpp"
#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// n points (n >= 2) from lo to hi (0 < lo < hi) at equal ratios,
// lo * (hi / lo)^(i / (n - 1)); the last is hi itself.
std::vector<double> log_spaced(double lo, double hi, std::int32_t n);

// A family of m curves given at the same n points, curve j's value at point
// p in family[p][j] (rows 1..n, columns 1..m): at each point, the quantiles
// over the curves at each level (rule of order_statistics.hpp),
// result[level][p - 1].
std::vector<std::vector<double>> pointwise_quantiles(dmat family, std::int32_t n,
                                                     std::int32_t m,
                                                     std::span<const rank_level> levels);

// pointwise_quantiles, at the doses, of the m curves probit_risk(d,
// slope[j], intercept[j]) (model/dose_response.hpp).
std::vector<std::vector<double>> probit_band(std::span<const double> doses, dvec slope,
                                             dvec intercept, std::int32_t m,
                                             std::span<const rank_level> levels);

}  // namespace peakrisk
