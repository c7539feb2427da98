/*
 * Lays row-and-column or shifted indexing over existing storage without copying elements. The
 * matrix makers allocate a row table and fill it with handles into that storage; the vector makers
 * return just a pointer and a shift. The storage must therefore outlive the view, and only the
 * matrix views have something to release.
 */
#include "peakrisk/numeric/views.hpp"

#include <cstdlib>
#include <new>

namespace peakrisk {

namespace {

template <class T>
mat<T> make_converted(T* a, std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                      std::int32_t col_hi, const char* message) {
  const std::int64_t rows = std::int64_t{row_hi} - row_lo + 1;
  const std::int64_t cols = std::int64_t{col_hi} - col_lo + 1;
  // The column count does not enter the table's size, so a negative one has to be turned into a
  // failing request here.
  auto* table = static_cast<vec<T>*>(
      allocate_block(cols < 0 ? -1 : rows + 1, sizeof(vec<T>), message));
  const std::int32_t row_shift = index_shift(1, row_lo, message);
  // Base 0, not 1: the caller's array has no spare element, so col_lo must land on the first value
  // of its row.
  const std::int32_t col_shift = index_shift(0, col_lo, message);
  // With both indices from 1 and 3 columns, row 2 starts at a + 3 with shift -1, so m[2][1] is
  // a[3].
  for (std::int64_t r = 0; r < rows; ++r)
    new (&table[r + 1]) vec<T>{a + r * cols, col_shift};
  new (&table[0]) vec<T>{};
  return mat<T>{table, row_shift};
}

// The view's first row sits at table position 1, so row_lo - 1 yields the start of the allocation.
// Only that address is used; the empty handle there is not read.
template <class T>
void release_view(mat<T> m, std::int32_t row_lo) {
  std::free(&m[row_lo - 1]);
}

template <class T>
vec<T> shifted_vector(T* a, std::int32_t lo) {
  // Two's-complement wrap for lo = INT32_MIN, which no valid bounds reach.
  return vec<T>{a, static_cast<std::int32_t>(-std::int64_t{lo})};
}

}  // namespace

fmat submatrix(fmat a, std::int32_t src_row_lo, std::int32_t src_row_hi,
               std::int32_t src_col_lo, std::int32_t, std::int32_t row_lo,
               std::int32_t col_lo) {
  static const char* const message = "allocation failure in submatrix()";
  const std::int64_t rows = std::int64_t{src_row_hi} - src_row_lo + 1;
  auto* table = static_cast<fvec*>(allocate_block(rows + 1, sizeof(fvec), message));
  const std::int32_t row_shift = index_shift(1, row_lo, message);
  // Each new handle keeps the source row's block pointer and moves only the shift. With src.shift
  // = 0, src_col_lo = 3 and col_lo = 1 the shift is 2, so column 1 of the view reads block[3]. The
  // shift is worked out per row because it starts from that row's own.
  for (std::int64_t r = 0; r < rows; ++r) {
    const fvec src = a[static_cast<std::int32_t>(src_row_lo + r)];
    const std::int32_t shift =
        index_shift(std::int64_t{src.shift} + src_col_lo, col_lo, message);
    new (&table[r + 1]) fvec{src.block, shift};
  }
  new (&table[0]) fvec{};
  return fmat{table, row_shift};
}

fmat convert_matrix(float* a, std::int32_t row_lo, std::int32_t row_hi,
                    std::int32_t col_lo, std::int32_t col_hi) {
  return make_converted(a, row_lo, row_hi, col_lo, col_hi,
                        "allocation failure in convert_matrix()");
}

dmat convert_dmatrix(double* a, std::int32_t row_lo, std::int32_t row_hi,
                     std::int32_t col_lo, std::int32_t col_hi) {
  return make_converted(a, row_lo, row_hi, col_lo, col_hi,
                        "allocation failure in convert_dmatrix()");
}

// Takes the row_lo given to the view, not src_row_lo: a view of rows 5..8 indexed from 1 is
// released with 1.
void free_submatrix(fmat v, std::int32_t row_lo, std::int32_t, std::int32_t,
                    std::int32_t) {
  release_view(v, row_lo);
}
void free_convert_matrix(fmat m, std::int32_t row_lo, std::int32_t, std::int32_t,
                         std::int32_t) {
  release_view(m, row_lo);
}
void free_convert_dmatrix(dmat m, std::int32_t row_lo, std::int32_t, std::int32_t,
                          std::int32_t) {
  release_view(m, row_lo);
}

fvec convert_vector(float* a, std::int32_t lo, std::int32_t) {
  return shifted_vector(a, lo);
}
dvec convert_dvector(double* a, std::int32_t lo, std::int32_t) {
  return shifted_vector(a, lo);
}
ivec convert_ivector(std::int32_t* a, std::int32_t lo, std::int32_t) {
  return shifted_vector(a, lo);
}
lvec convert_lvector(std::int32_t* a, std::int32_t lo, std::int32_t) {
  return shifted_vector(a, lo);
}

}  // namespace peakrisk
