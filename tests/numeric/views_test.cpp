/*
 * Checks matrix and vector handles that own no elements: windows onto an existing matrix and
 * index-shifted handles onto plain arrays. Addresses are compared as well as values, and writes
 * through a handle are read back from the storage beneath, so a copy would fail. Matrix views are
 * released before their owner, and impossible bounds must end the process with a message naming
 * the function.
 */
#include "peakrisk/numeric/views.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace peakrisk;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

TEST(Submatrix, AddressesTheOwnersElements) {
  fmat a = matrix(1, 5, 1, 6);
  for (std::int32_t i = 1; i <= 5; ++i)
    for (std::int32_t j = 1; j <= 6; ++j) a[i][j] = static_cast<float>(10 * i + j);
  // Rows 2 to 4 and columns 3 to 5 appear from [1][1], so v[r][c] is a[r + 1][c + 2], and v[2][2]
  // is a[3][4].
  fmat v = submatrix(a, 2, 4, 3, 5, 1, 1);
  EXPECT_EQ(v[1][1], a[2][3]);
  EXPECT_EQ(v[3][3], a[4][5]);
  for (std::int32_t r = 0; r < 3; ++r)
    for (std::int32_t c = 0; c < 3; ++c) EXPECT_EQ(&v[1 + r][1 + c], &a[2 + r][3 + c]);
  v[2][2] = -7.0f;
  EXPECT_EQ(a[3][4], -7.0f);
  free_submatrix(v, 1, 3, 1, 3);
  EXPECT_EQ(a[3][4], -7.0f);  // the release leaves the owner's storage alone
  free_matrix(a, 1, 5, 1, 6);
}

TEST(Submatrix, AnyViewOrigin) {
  fmat a = matrix(0, 3, 0, 3);
  for (std::int32_t i = 0; i <= 3; ++i)
    for (std::int32_t j = 0; j <= 3; ++j) a[i][j] = static_cast<float>(10 * i + j);
  // The view's origin may be negative: v[-5][7] is a[1][2], which holds 12.
  fmat v = submatrix(a, 1, 2, 2, 3, -5, 7);
  EXPECT_EQ(v[-5][7], 12.0f);
  EXPECT_EQ(v[-4][8], 23.0f);
  free_submatrix(v, -5, -4, 7, 8);
  free_matrix(a, 0, 3, 0, 3);
}

TEST(ConvertMatrix, RowMajorStorageFromPositionZero) {
  float a[6] = {0, 1, 2, 3, 4, 5};
  fmat m = convert_matrix(a, 1, 2, 1, 3);
  EXPECT_EQ(&m[1][1], &a[0]);
  EXPECT_EQ(&m[1][3], &a[2]);
  EXPECT_EQ(&m[2][1], &a[3]);
  EXPECT_EQ(&m[2][3], &a[5]);
  m[2][2] = 40.0f;
  EXPECT_EQ(a[4], 40.0f);
  free_convert_matrix(m, 1, 2, 1, 3);

  double d[6] = {0, 1, 2, 3, 4, 5};
  // Three rows of two columns, so dm[1][-1] is d[1 * 2 + 0], the third element.
  dmat dm = convert_dmatrix(d, 0, 2, -1, 0);
  EXPECT_EQ(dm[0][-1], 0.0);
  EXPECT_EQ(dm[2][0], 5.0);
  dm[1][-1] = 20.0;
  EXPECT_EQ(d[2], 20.0);
  free_convert_dmatrix(dm, 0, 2, -1, 0);
}

TEST(ConvertVector, IndexesCallersStorageFromTheLowerBound) {
  double d[4] = {1, 2, 3, 4};
  dvec p = convert_dvector(d, 1, 4);
  EXPECT_EQ(&p[1], &d[0]);
  EXPECT_EQ(&p[4], &d[3]);
  p[2] = 20.0;
  EXPECT_EQ(d[1], 20.0);

  float f[3] = {1, 2, 3};
  std::int32_t iv[3] = {4, 5, 6};
  std::int32_t lv[3] = {7, 8, 9};
  EXPECT_EQ(&convert_vector(f, -1, 1)[-1], &f[0]);
  EXPECT_EQ(&convert_ivector(iv, 0, 2)[2], &iv[2]);
  EXPECT_EQ(&convert_lvector(lv, 5, 7)[6], &lv[1]);
}

TEST(ViewsDeathTest, FailedRowTables) {
  float f[4] = {};
  double d[4] = {};
  fmat a = matrix(1, 2, 1, 2);
  EXPECT_EXIT(submatrix(a, 2, 0, 1, 2, 1, 1), ExitedWithCode(1),
              HasSubstr("\nallocation failure in submatrix()\n"));
  EXPECT_EXIT(convert_matrix(f, 1, -1, 1, 2), ExitedWithCode(1),
              HasSubstr("\nallocation failure in convert_matrix()\n"));
  // Here the row range is valid and the column count is -1, which must be refused too.
  EXPECT_EXIT(convert_dmatrix(d, 1, 2, 1, -1), ExitedWithCode(1),
              HasSubstr("\nallocation failure in convert_dmatrix()\n"));
  free_matrix(a, 1, 2, 1, 2);
}

}  // namespace
