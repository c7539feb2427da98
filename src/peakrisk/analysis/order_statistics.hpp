// Quantiles of a sample by rank, their distribution-free intervals, and
// quantiles of the first k values of a series as k grows.
//
// The rule. The q-quantile of m values, for a level q = num/den, is the value
// of rank floor(num * m / den) (at least rank 1) among them sorted ascending:
// the rule by which the report's table picks its cells (q = i/40, column
// (i * m) / 40). Every summary over the realizations uses it, so that a
// median or a 97.5 % point agrees with the table cell of its level.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace peakrisk {

struct rank_level {
  std::int64_t num = 0;
  std::int64_t den = 1;  // q = num / den, 0 < q < 1
};

// floor(level.num * m / level.den) in integer arithmetic, kept within 1..m.
std::int64_t quantile_rank(std::int64_t m, rank_level level);

// The quantiles of values at each level, by quantile_rank; values are taken
// by copy and rearranged by selection.
std::vector<double> sample_quantiles(std::vector<double> values,
                                     std::span<const rank_level> levels);

// The ranks of a distribution-free 95 % interval for the q-quantile of m
// values: floor(m q - 1.96 s) and ceil(m q + 1.96 s), s = sqrt(m q (1 - q)),
// clipped to 1..m. By the normal approximation to the binomial count of
// values below the true quantile, the order statistics of these ranks cover
// it with probability about 95 %.
struct rank_interval {
  std::int64_t lower = 1;
  std::int64_t upper = 1;
};
rank_interval order_statistic_interval(std::int64_t m, double q);

// About `points` whole numbers from first to last (first <= last), spaced
// evenly on a log scale, ascending without repeats; first and last included.
std::vector<std::int64_t> log_spaced_counts(std::int64_t first, std::int64_t last,
                                            int points);

// For each count k of counts (ascending, each at most values.size()), the
// quantiles at the levels of values[0..k-1]: result[level][point].
std::vector<std::vector<double>> running_quantiles(std::span<const double> values,
                                                   std::span<const std::int64_t> counts,
                                                   std::span<const rank_level> levels);

}  // namespace peakrisk
