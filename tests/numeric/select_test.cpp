#include "peakrisk/numeric/select.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/numeric/views.hpp"

namespace {

using namespace peakrisk;

TEST(SelectRanks, FindsTheValuesThatTheSortPutsThere) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct data_kind {
    std::string what;
    std::function<double()> draw;
  };
  const data_kind kinds[] = {
      {"many ties", [&] { return std::floor(unit(gen) * 7) / 8.0; }},
      {"fine values", [&] { return unit(gen); }},
      {"hundreds of binades", [&] { return std::exp(-700.0 * unit(gen)); }},
      {"zeros and ones", [&] { return unit(gen) < 0.5 ? 0.0 : 1.0; }},
      {"constant", [&] { return 0.15865525393145707; }},
      // A resampled record: a third of the values are a few repeated ones.
      {"ties among fine values",
       [&] { return unit(gen) < 0.33 ? std::floor(unit(gen) * 5) / 9.0 : unit(gen); }},
      // Most values in a span of a few hundred ulps, across a binade's edge.
      {"a dense cluster in a wide spread",
       [&] {
         return unit(gen) < 0.9 ? 0.5 + 1e-13 * (unit(gen) - 0.5) : 4.0 * unit(gen);
       }},
      {"negative values", [&] { return unit(gen) - 0.5; }},
      {"an infinity",
       [&] {
         return unit(gen) < 0.01 ? std::numeric_limits<double>::infinity() : unit(gen);
       }},
  };
  std::vector<lane_path> paths;
  for (const lane_path path : every_lane_path)
    if (has_lane_path(path))
      paths.push_back(path);
    else
      std::printf("skipped the %s path: this processor or build lacks it\n",
                  std::string(lane_path_name(path)).c_str());
  for (const auto& kind : kinds) {
    for (std::int32_t n : {1, 11, 30, 63, 64, 1000, 1001, 10000, 100003}) {
      std::vector<double> data(static_cast<std::size_t>(n));
      for (double& d : data) d = kind.draw();
      dvec a = dvector(1, n), b = dvector(1, n);
      for (std::int32_t i = 1; i <= n; ++i) b[i] = data[static_cast<std::size_t>(i - 1)];
      sort(static_cast<std::uint32_t>(n), b);
      // The run's five percentile ranks (with the extremes and a repeat:
      // few enough bins for the wider paths' packing), the median alone,
      // and the 1st to 99th percentiles of the further outputs.
      std::vector<double> grid;
      for (int g = 1; g <= 99; ++g) grid.push_back(g / 100.0);
      for (const lane_path path : paths) {
        for (std::int32_t i = 1; i <= n; ++i)
          a[i] = data[static_cast<std::size_t>(i - 1)];
        for (const auto& levels : {std::vector<double>{0.05, 0.25, 0.5, 0.75, 0.95},
                                   std::vector<double>{0.5}, grid}) {
          std::vector<std::int32_t> ranks = {1, 1, n};
          for (double level : levels)
            ranks.push_back(std::max(1, static_cast<std::int32_t>(n * level)));
          std::sort(ranks.begin(), ranks.end());
          std::vector<double> values(ranks.size());
          select_ranks(path, static_cast<std::uint32_t>(n), a, ranks.data(),
                       static_cast<int>(ranks.size()), values.data());
          for (std::size_t t = 0; t < ranks.size(); ++t)
            EXPECT_EQ(values[t], b[ranks[t]])
                << kind.what << ", n " << n << ", rank " << ranks[t] << " of "
                << ranks.size() << ", " << lane_path_name(path);
        }
        // What the selections leave is still the data, rearranged.
        sort(static_cast<std::uint32_t>(n), a);
        for (std::int32_t i = 1; i <= n; ++i)
          ASSERT_EQ(a[i], b[i])
              << kind.what << ", n " << n << ", " << lane_path_name(path);
      }
      free_dvector(a, 1, n);
      free_dvector(b, 1, n);
    }
  }
}

// The count above a bound on every path: against a count one by one, at
// bounds among the values, beside ties and with NaNs (never above), over
// lengths that leave something for every narrower path.
TEST(CountAbove, CountsWhatOneComparisonCountsOnEveryPath) {
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> data(1037);
  for (double& d : data)
    d = unit(gen) < 0.05 ? std::numeric_limits<double>::quiet_NaN()
                         : std::floor(unit(gen) * 50) / 50;
  const dvec x = convert_dvector(data.data(), 1, static_cast<std::int32_t>(data.size()));
  for (const lane_path path : every_lane_path) {
    if (!has_lane_path(path)) continue;  // reported by the selection's test
    for (const std::int32_t n : {0, 1, 3, 7, 15, 31, 1037})
      for (const double bound : {-1.0, 0.0, 0.02, 0.5, 0.98, 1.0}) {
        std::int64_t want = 0;
        for (std::int32_t i = 1; i <= n; ++i) want += x[i] > bound;
        EXPECT_EQ(count_above(path, n, x, bound), want)
            << lane_path_name(path) << ", n " << n << ", bound " << bound;
      }
  }
}

}  // namespace
