// The six statistics that a realization keeps of its risks over the years:
// five percentiles and the mean. They are the rows of the percentile matrix
// (row 1 the 5th percentile ... row 6 the mean), in this order everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

enum class statistic : std::int32_t { p05 = 1, p25, p50, p75, p95, mean };

inline constexpr std::int32_t n_statistics = 6;
inline constexpr std::int32_t n_percentiles = 5;  // p05 .. p95
inline constexpr statistic every_statistic[n_statistics] = {
    statistic::p05, statistic::p25, statistic::p50,
    statistic::p75, statistic::p95, statistic::mean};

// The row of the statistic in the percentile matrix, 1..6.
constexpr std::int32_t row_of(statistic s) {
  return static_cast<std::int32_t>(s);
}

// One value per statistic, indexed by it.
template <class T>
struct per_statistic {
  std::array<T, n_statistics> values{};
  constexpr T& operator[](statistic s) { return values[row_of(s) - 1]; }
  constexpr const T& operator[](statistic s) const { return values[row_of(s) - 1]; }
  auto begin() const { return values.begin(); }
  auto end() const { return values.end(); }
};

// Each statistic's key, as a site file's [decision] statistic and the
// option --decision-statistic name it.
inline constexpr per_statistic<const char*> statistic_keys = {
    {"p5", "p25", "p50", "p75", "p95", "mean"}};

// The statistic of a key; none for any other word.
std::optional<statistic> statistic_of_key(std::string_view key);

// The level of each percentile (the mean has none).
inline constexpr double percentile_levels[n_percentiles] = {0.05, 0.25, 0.5, 0.75, 0.95};

inline constexpr per_statistic<const char*> statistic_names = {
    {"5th percentile", "25th percentile", "50th percentile", "75th percentile",
     "95th percentile", "mean risk"}};

// The report's table: row i (1..39) shows the cumulative probability
// i/40 over the realizations, the value of rank floor(i M / 40) of each
// sorted row (analysis/order_statistics.hpp).
inline constexpr std::int32_t n_table_rows = 39;

// The percentile file: line g (1..999) shows the cumulative probability
// g/1000 and the column lround(n_outer * (g / 1000.0)) of the sorted matrix.
inline constexpr std::int32_t n_percentile_lines = 999;
std::int32_t percentile_line_column(std::int32_t n_outer, std::int32_t g);

// The ranks of the percentiles among n sorted risks: lround(n * level).
void percentile_ranks(std::int32_t n, std::int32_t ranks[n_percentiles]);

// The rank of level q among n sorted risks: lround(n q), kept within 1..n.
std::int32_t grid_rank(std::int32_t n, double q);

// One realization's statistics from its risks[1..n], which it rearranges:
// the mean (summed in index order) into column[6], the risks at the five
// ranks of the sorted order into column[1..5].
void realization_statistics(dvec risks, std::int32_t n,
                            const std::int32_t ranks[n_percentiles], bool full_sort,
                            double column[n_statistics + 1]);

// The mean of risks[1..n], summed in index order as moment sums it.
double realization_mean(dvec risks, std::int32_t n);

}  // namespace peakrisk
