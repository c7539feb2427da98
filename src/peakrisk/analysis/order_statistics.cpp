/*
 * Reduces quantiles to integer ranks and finds the values at those ranks by partial selection
 * instead of a full sort. running_quantiles repeats this on growing prefixes, for which
 * log_spaced_counts can supply the lengths.
 */
#include "peakrisk/analysis/order_statistics.hpp"

#include <algorithm>
#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk {

// Multiplying before dividing keeps the floor exact, so num * m must fit in 64 bits. Level 39/40
// of 100 values gives 3900 / 40 = 97; level 1/40 of 10 gives 0, raised to 1.
std::int64_t quantile_rank(std::int64_t m, rank_level level) {
  return std::clamp(level.num * m / level.den, std::int64_t{1},
                    std::max(m, std::int64_t{1}));
}

std::vector<double> sample_quantiles(std::vector<double> values,
                                     std::span<const rank_level> levels) {
  const auto m = static_cast<std::int64_t>(values.size());
  std::vector<std::int64_t> ranks;
  for (const rank_level& level : levels) ranks.push_back(quantile_rank(m, level));
  // Levels may come in any order: they are visited by ascending rank, and q[l] puts each result
  // back at its caller's position.
  std::vector<std::size_t> order(ranks.size());
  for (std::size_t l = 0; l < order.size(); ++l) order[l] = l;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
  // Each rank, from the lowest, is placed by a selection over what lies at
  // and above the rank before it: all below that are no larger.
  std::vector<double> q(levels.size());
  auto first = values.begin();
  for (std::size_t l : order) {
    const auto nth = values.begin() + (ranks[l] - 1);
    std::nth_element(first, nth, values.end());
    // Starting at nth and not one past it lets two levels share a rank: the second selection finds
    // the same value again.
    first = nth;
    q[l] = *nth;
  }
  return q;
}

// For m = 1000 and q = 0.5, half is 1.96 * sqrt(250) = 30.99, giving ranks 469 and 531.
rank_interval order_statistic_interval(std::int64_t m, double q) {
  const double centre = static_cast<double>(m) * q;
  const double half = 1.96 * std::sqrt(centre * (1.0 - q));
  const auto lower = static_cast<std::int64_t>(std::floor(centre - half));
  const auto upper = static_cast<std::int64_t>(std::ceil(centre + half));
  return {std::clamp(lower, std::int64_t{1}, m), std::clamp(upper, std::int64_t{1}, m)};
}

std::vector<std::int64_t> log_spaced_counts(std::int64_t first, std::int64_t last,
                                            int points) {
  std::vector<std::int64_t> counts{first};
  const double ratio = static_cast<double>(last) / static_cast<double>(first);
  for (int i = 1; i < points - 1; ++i) {
    const auto k = static_cast<std::int64_t>(std::llround(
        static_cast<double>(first) * portable_pow(ratio, i / (points - 1.0))));
    // Rounding makes neighbouring small counts coincide, so only a strict rise is kept; staying
    // below last leaves that value to be appended once.
    if (k > counts.back() && k < last) counts.push_back(k);
  }
  if (last > counts.back()) counts.push_back(last);
  return counts;
}

std::vector<std::vector<double>> running_quantiles(std::span<const double> values,
                                                   std::span<const std::int64_t> counts,
                                                   std::span<const rank_level> levels) {
  std::vector<std::vector<double>> result(levels.size());
  for (const std::int64_t k : counts) {
    const std::vector<double> q =
        sample_quantiles(std::vector<double>(values.begin(), values.begin() + k), levels);
    for (std::size_t l = 0; l < levels.size(); ++l) result[l].push_back(q[l]);
  }
  return result;
}

}  // namespace peakrisk
