/*
 * Checks the one-based sorts by laying each input between guard positions, sorting through the
 * guarded pointer and comparing the result with std::sort or a hand-written order. The
 * key-and-companion sort is also checked for keeping pairs together and for what it does with
 * ties. The matrix case sorts every row of a one-based matrix and expects no value to leave its
 * row.
 */
#include "peakrisk/numeric/sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "support/guarded.hpp"

namespace {

using namespace peakrisk;

using one_based = peakrisk_test::guarded;

// Each value is a multiple of 0.25 below distinct / 4, so it is exact in a double, and a small
// distinct forces ties: 3 gives only 0, 0.25 and 0.5.
std::vector<double> random_values(std::size_t n, unsigned seed, int distinct) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> d(0, distinct - 1);
  std::vector<double> v(n);
  for (auto& x : v) x = d(gen) * 0.25;
  return v;
}

TEST(Sort, SortsEveryShapeOfInput) {
  std::vector<std::vector<double>> cases = {
      {5.0},
      {2.0, 1.0},
      {3.0, 1.0, 2.0},
      {7, 6, 5, 4, 3, 2, 1},     // insertion only
      {8, 7, 6, 5, 4, 3, 2, 1},  // one partition
      {4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
  };
  std::vector<double> up(1000), down(1000);
  for (int i = 0; i < 1000; ++i) up[i] = i, down[i] = 1000 - i;
  cases.push_back(up);
  cases.push_back(down);
  cases.push_back(random_values(5000, 1, 1000000));
  cases.push_back(random_values(5000, 2, 3));  // many ties
  for (const auto& c : cases) {
    one_based a(c);
    sort(static_cast<std::uint32_t>(a.n), a.p);
    std::vector<double> want = c;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(a.values(), want) << "n = " << c.size();
    EXPECT_TRUE(a.guards_intact());
  }
}

TEST(Sort, ZeroElementsTouchesNothing) {
  one_based a({3.0, 1.0});
  sort(0, a.p);
  // The same unsorted pair serves as both vectors, so a single swap in either call would show.
  sort2(0, a.p, a.p);
  EXPECT_EQ(a.values(), (std::vector<double>{3.0, 1.0}));
}

TEST(Sort2, CarriesTheSecondVectorAlong) {
  one_based a({3.0, 1.0, 2.0});
  one_based b({30.0, 10.0, 20.0});
  sort2(3, a.p, b.p);
  EXPECT_EQ(a.values(), (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(b.values(), (std::vector<double>{10.0, 20.0, 30.0}));

  const std::vector<double> keys = random_values(3000, 3, 1000000);
  std::vector<double> tags(keys.size());
  // Each tag can be recomputed from its key without rounding, so exact comparison works, and tied
  // keys carry equal tags whatever their order.
  for (std::size_t i = 0; i < keys.size(); ++i) tags[i] = keys[i] * 3.0 + 1.0;
  one_based k(keys), t(tags);
  sort2(3000, k.p, t.p);
  for (std::int32_t i = 1; i <= 3000; ++i) {
    EXPECT_EQ(t.p[i], k.p[i] * 3.0 + 1.0);
    if (i > 1) {
      EXPECT_LE(k.p[i - 1], k.p[i]);
    }
  }
}

TEST(Sort2, EqualKeysPermuteTheSecondVectorOnlyOncePartitioned) {
  struct tie_case {
    std::vector<double> brr, want;
  };
  const tie_case cases[] = {
      {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {6, 4, 7, 1, 5, 2, 3, 8}},
  };
  for (const auto& c : cases) {
    one_based a(std::vector<double>(c.brr.size(), 1.0));
    one_based b(c.brr);
    sort2(static_cast<std::uint32_t>(a.n), a.p, b.p);
    EXPECT_EQ(b.values(), c.want);
  }
}

TEST(SortRows, EachRowOnItsOwn) {
  const std::int32_t rows = 6, cols = 40;
  dmat m = dmatrix(1, rows, 1, cols);
  std::vector<std::vector<double>> want(rows + 1);
  for (std::int32_t i = 1; i <= rows; ++i) {
    auto v = random_values(cols, 10 + i, 100);
    // The offset gives rows disjoint ranges, 1000 to 1024.75 for row 1 and 2000 to 2024.75 for row
    // 2, so a value that strayed would be noticed.
    for (std::int32_t j = 1; j <= cols; ++j) m[i][j] = v[j - 1] + 1000.0 * i;
    want[i].assign(cols, 0.0);
    for (std::int32_t j = 1; j <= cols; ++j) want[i][j - 1] = m[i][j];
    std::sort(want[i].begin(), want[i].end());
  }
  sort_rows(m, rows, cols);
  for (std::int32_t i = 1; i <= rows; ++i)
    for (std::int32_t j = 1; j <= cols; ++j) EXPECT_EQ(m[i][j], want[i][j - 1]);
  free_dmatrix(m, 1, rows, 1, cols);
}

}  // namespace
