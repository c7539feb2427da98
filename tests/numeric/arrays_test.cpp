#include "peakrisk/numeric/arrays.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "peakrisk/numeric/fatal.hpp"

namespace {

using namespace peakrisk;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

// Under the sanitizer build any access outside a block is reported, so
// touching every position, the spare slot included, checks the block sizes.
TEST(Vectors, SpareSlotSitsBeforeTheFirstElement) {
  struct bounds {
    std::int32_t lo, hi;
  };
  for (bounds b : {bounds{1, 36}, bounds{0, 2}, bounds{-3, 4}, bounds{1, 1}}) {
    dvec p = dvector(b.lo, b.hi);
    EXPECT_EQ(&p[b.lo - 1], p.block);  // block position 0 is the spare slot
    for (std::int32_t i = b.lo - 1; i <= b.hi; ++i) p[i] = i;
    for (std::int32_t i = b.lo; i <= b.hi; ++i) EXPECT_EQ(p[i], i);
    EXPECT_EQ(&p[b.hi] - &p[b.lo], b.hi - b.lo);
    free_dvector(p, b.lo, b.hi);
  }
}

TEST(Vectors, EveryKindIndexesFromItsLowerBound) {
  lvec l = lvector(1, 50);
  cvec c = cvector(1, 10);
  ivec iv = ivector(5, 9);
  fvec f = vector(-2, 2);
  for (std::int32_t i = 0; i <= 50; ++i) l[i] = i;
  for (std::int32_t i = 0; i <= 10; ++i) c[i] = static_cast<char>('a' + i);
  for (std::int32_t i = 4; i <= 9; ++i) iv[i] = i;
  for (std::int32_t i = -3; i <= 2; ++i) f[i] = static_cast<float>(i);
  EXPECT_EQ(l[50], 50);
  EXPECT_EQ(c[10], 'k');
  EXPECT_EQ(iv[9], 9);
  EXPECT_EQ(f[-2], -2.0f);
  free_lvector(l, 1, 50);
  free_cvector(c, 1, 10);
  free_ivector(iv, 5, 9);
  free_vector(f, -2, 2);
}

TEST(Vectors, EmptyVectorHoldsOnlyTheSpareSlot) {
  dvec p = dvector(1, 0);
  p[0] = 1.0;
  free_dvector(p, 1, 0);
}

TEST(Vectors, ReleaseUsesOnlyTheLowerBound) {
  dvec p = dvector(1, 20);
  free_dvector(p, 1, 1000);
}

TEST(Matrices, RowsLieOneAfterAnotherInOneBlock) {
  const std::int32_t n = 9;
  dmat m = dmatrix(1, 6, 1, n);
  for (std::int32_t i = 1; i < 6; ++i) {
    EXPECT_EQ(&m[i + 1][1] - &m[i][1], n);
    EXPECT_EQ(&m[i + 1][0], &m[i][n]);  // a row's spare slot is the row before's last
  }
  for (std::int32_t i = 1; i <= 6; ++i)
    for (std::int32_t j = 1; j <= n; ++j) m[i][j] = 10 * i + j;
  m[1][0] = -1.0;   // the element block's own spare slot
  dvec row = m[4];  // a row is a vector handle
  EXPECT_EQ(row[3], 43.0);
  free_dmatrix(m, 1, 6, 1, n);
}

TEST(Matrices, OtherKindsAndBounds) {
  imat a = imatrix(0, 2, -1, 1);
  lmat b = lmatrix(1, 1, 1, 1);
  fmat c = matrix(2, 3, 5, 6);
  for (std::int32_t i = 0; i <= 2; ++i)
    for (std::int32_t j = -1; j <= 1; ++j) a[i][j] = 3 * i + j;
  EXPECT_EQ(&a[2][1] - &a[0][-1], 8);
  b[1][1] = 7;
  c[3][6] = 1.5f;
  EXPECT_EQ(&c[3][6] - &c[2][5], 3);
  free_imatrix(a, 0, 2, -1, 1);
  free_lmatrix(b, 1, 1, 1, 1);
  free_matrix(c, 2, 3, 5, 6);
}

TEST(ArraysDeathTest, FailedRequestsNameTheirAllocator) {
  // Bounds that describe fewer than zero elements count as a failed request.
  EXPECT_EXIT(dvector(1, -5), ExitedWithCode(1),
              HasSubstr("allocation failure in dvector()\n"));
  EXPECT_EXIT(lvector(3, 0), ExitedWithCode(1),
              HasSubstr("allocation failure in lvector()\n"));
  EXPECT_EXIT(cvector(3, 0), ExitedWithCode(1),
              HasSubstr("allocation failure in cvector()\n"));
  EXPECT_EXIT(dmatrix(1, -2, 1, 5), ExitedWithCode(1),
              HasSubstr("allocation failure 1 in matrix()\n"));
  EXPECT_EXIT(imatrix(1, 3, 1, -4), ExitedWithCode(1),
              HasSubstr("allocation failure 2 in matrix()\n"));
}

}  // namespace
