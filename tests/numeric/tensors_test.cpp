#include "peakrisk/numeric/tensors.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace peakrisk;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

struct bounds3 {
  std::int32_t row_lo, row_hi, col_lo, col_hi, dep_lo, dep_hi;
};

// Depth runs fastest, then columns, then rows, in one block without gaps;
// under the sanitizer build touching every element and both spare positions
// also checks the block sizes.
TEST(Tensors, ElementsLieDepthFastestInOneBlock) {
  for (bounds3 b : {bounds3{1, 3, 1, 4, 1, 5}, bounds3{0, 1, -2, 0, 3, 4},
                    bounds3{1, 1, 1, 1, 1, 1}, bounds3{-1, 2, 5, 5, -3, -1}}) {
    dtens t = df3tensor(b.row_lo, b.row_hi, b.col_lo, b.col_hi, b.dep_lo, b.dep_hi);
    const std::int32_t cols = b.col_hi - b.col_lo + 1;
    const std::int32_t depth = b.dep_hi - b.dep_lo + 1;
    const double* first = &t[b.row_lo][b.col_lo][b.dep_lo];
    for (std::int32_t i = b.row_lo; i <= b.row_hi; ++i)
      for (std::int32_t j = b.col_lo; j <= b.col_hi; ++j)
        for (std::int32_t k = b.dep_lo; k <= b.dep_hi; ++k) {
          const std::int64_t at =
              (std::int64_t{i - b.row_lo} * cols + (j - b.col_lo)) * depth +
              (k - b.dep_lo);
          EXPECT_EQ(&t[i][j][k] - first, at);
          t[i][j][k] = 100.0 * i + 10.0 * j + k;
        }
    t[b.row_lo][b.col_lo][b.dep_lo - 1] = -1.0;  // the element block's spare slot
    EXPECT_EQ(t[b.row_hi][b.col_hi][b.dep_hi],
              100.0 * b.row_hi + 10.0 * b.col_hi + b.dep_hi);
    free_df3tensor(t, b.row_lo, b.row_hi, b.col_lo, b.col_hi, b.dep_lo, b.dep_hi);
  }
}

TEST(Tensors, RowsAndColumnsAreMatrixAndVectorHandles) {
  itens t = itensor(1, 2, 1, 3, 1, 4);
  for (std::int32_t i = 1; i <= 2; ++i)
    for (std::int32_t j = 1; j <= 3; ++j)
      for (std::int32_t k = 1; k <= 4; ++k) t[i][j][k] = 100 * i + 10 * j + k;
  imat plane = t[2];
  ivec column = plane[3];
  EXPECT_EQ(column[4], 234);
  EXPECT_EQ(&column[0],
            &t[2][2][4]);  // a column's p[dep_lo - 1] is the one before's last
  free_itensor(t, 1, 2, 1, 3, 1, 4);
}

TEST(Tensors, EveryKindAndEmptyRanges) {
  ftens f = f3tensor(1, 2, 1, 2, 1, 2);
  ltens l = ltensor(0, 0, 0, 0, 0, 9);
  f[2][2][2] = 2.5f;
  l[0][0][9] = 9;
  EXPECT_EQ(&l[0][0][9] - &l[0][0][0], 9);
  free_f3tensor(f, 1, 2, 1, 2, 1, 2);
  free_ltensor(l, 0, 0, 0, 0, 0, 9);
  // Empty in each dimension: the blocks hold their spare positions only.
  for (bounds3 b : {bounds3{1, 0, 1, 3, 1, 3}, bounds3{1, 3, 1, 0, 1, 3},
                    bounds3{1, 3, 1, 3, 1, 0}}) {
    dtens t = df3tensor(b.row_lo, b.row_hi, b.col_lo, b.col_hi, b.dep_lo, b.dep_hi);
    free_df3tensor(t, b.row_lo, b.row_hi, b.col_lo, b.col_hi, b.dep_lo, b.dep_hi);
  }
}

TEST(Tensors, ReleaseUsesOnlyTheLowerBounds) {
  dtens t = df3tensor(2, 4, 3, 5, 1, 6);
  free_df3tensor(t, 2, 400, 3, 500, 1, 600);
}

TEST(TensorsDeathTest, FailedRequestsNameTheirTable) {
  struct failure {
    bounds3 b;
    const char* message;
  };
  // Fewer than zero rows fail the row table, columns the column table,
  // depths the element block.
  const failure cases[] = {
      {{1, -1, 1, 2, 1, 2}, "allocation failure 1 in "},
      {{1, 2, 1, -1, 1, 2}, "allocation failure 2 in "},
      {{1, 2, 1, 2, 1, -1}, "allocation failure 3 in "},
  };
  for (const failure& c : cases) {
    const bounds3 b = c.b;
    const std::string m = c.message;
    EXPECT_EXIT(f3tensor(b.row_lo, b.row_hi, b.col_lo, b.col_hi, b.dep_lo, b.dep_hi),
                ExitedWithCode(1), HasSubstr("\n" + m + "f3tensor()\n"));
    EXPECT_EXIT(df3tensor(b.row_lo, b.row_hi, b.col_lo, b.col_hi, b.dep_lo, b.dep_hi),
                ExitedWithCode(1), HasSubstr("\n" + m + "df3tensor()\n"));
    EXPECT_EXIT(ltensor(b.row_lo, b.row_hi, b.col_lo, b.col_hi, b.dep_lo, b.dep_hi),
                ExitedWithCode(1), HasSubstr("\n" + m + "ltensor()\n"));
  }
  // The int tensor's row table reports under the float tensor's name.
  EXPECT_EXIT(itensor(1, -1, 1, 2, 1, 2), ExitedWithCode(1),
              HasSubstr("\nallocation failure 1 in f3tensor()\n"));
  EXPECT_EXIT(itensor(1, 2, 1, -1, 1, 2), ExitedWithCode(1),
              HasSubstr("\nallocation failure 2 in itensor()\n"));
  EXPECT_EXIT(itensor(1, 2, 1, 2, 1, -1), ExitedWithCode(1),
              HasSubstr("\nallocation failure 3 in itensor()\n"));
}

}  // namespace
