#include "numeric/select.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "numeric/sort.hpp"

namespace {

using namespace peakrisk;

TEST(SelectRanks, FindsTheValuesThatTheSortPutsThere) {
  std::mt19937 gen(5);
  struct shape {
    std::int32_t n;
    int distinct;
  };
  for (shape s : {shape{1, 10}, shape{11, 1000}, shape{30, 3}, shape{1000, 1000000},
                  shape{1001, 7}, shape{10000, 1000000}}) {
    std::uniform_int_distribution<int> value(0, s.distinct - 1);
    dvec a = dvector(1, s.n), b = dvector(1, s.n);
    for (std::int32_t i = 1; i <= s.n; ++i) a[i] = b[i] = value(gen) / 8.0;
    // The run's five percentile ranks, plus the extremes and a repeat.
    std::vector<std::int32_t> ranks = {1, 1, s.n};
    for (double level : {0.05, 0.25, 0.5, 0.75, 0.95})
      ranks.push_back(std::max(1, static_cast<std::int32_t>(s.n * level)));
    std::sort(ranks.begin(), ranks.end());
    select_ranks(static_cast<std::uint32_t>(s.n), a, ranks.data(),
                 static_cast<int>(ranks.size()));
    sort(static_cast<std::uint32_t>(s.n), b);
    for (std::int32_t r : ranks) EXPECT_EQ(a[r], b[r]) << "n " << s.n << " rank " << r;
    free_dvector(a, 1, s.n);
    free_dvector(b, 1, s.n);
  }
}

}  // namespace
