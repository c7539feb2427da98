#include "peakrisk/numeric/arrays.hpp"

#include <cstdlib>
#include <limits>
#include <new>

#include "peakrisk/numeric/fatal.hpp"

namespace peakrisk {

void* allocate_block(std::int64_t count, std::size_t size, const char* message) {
  if (count <= 0) fatal_error(message);
  if (static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / size)
    fatal_error(message);
  void* block = std::malloc(static_cast<std::size_t>(count) * size);
  if (block == nullptr) fatal_error(message);
  return block;
}

std::int32_t index_shift(std::int64_t first, std::int64_t lo, const char* message) {
  const std::int64_t shift = first - lo;
  if (shift < std::numeric_limits<std::int32_t>::min() ||
      shift > std::numeric_limits<std::int32_t>::max())
    fatal_error(message);
  return static_cast<std::int32_t>(shift);
}

namespace {

template <class T>
vec<T> make_vector(std::int32_t lo, std::int32_t hi, const char* message) {
  const std::int64_t count = std::int64_t{hi} - lo + 2;  // elements plus the spare slot
  T* block = static_cast<T*>(allocate_block(count, sizeof(T), message));
  return vec<T>{block, index_shift(1, lo, message)};
}

template <class T>
void release_vector(vec<T> v, std::int32_t lo) {
  std::free(&v[lo - 1]);
}

template <class T>
mat<T> make_matrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                   std::int32_t col_hi) {
  static const char* const table_message = "allocation failure 1 in matrix()";
  static const char* const block_message = "allocation failure 2 in matrix()";
  const std::int64_t rows = std::int64_t{row_hi} - row_lo + 1;
  const std::int64_t cols = std::int64_t{col_hi} - col_lo + 1;

  auto* table =
      static_cast<vec<T>*>(allocate_block(rows + 1, sizeof(vec<T>), table_message));
  const std::int32_t row_shift = index_shift(1, row_lo, table_message);
  // An empty row range (rows == 0) still gets its element block of the spare slot.
  const std::int64_t elements = (rows < 0 || cols < 0) ? -1 : rows * cols + 1;
  T* block = static_cast<T*>(allocate_block(elements, sizeof(T), block_message));
  const std::int32_t col_shift = index_shift(1, col_lo, block_message);

  for (std::int64_t r = 0; r < rows; ++r)
    new (&table[r + 1]) vec<T>{block + r * cols, col_shift};
  // The spare position of the row table remembers the element block, so that
  // the release finds it even for an empty row range.
  new (&table[0]) vec<T>{block, col_shift};
  return mat<T>{table, row_shift};
}

template <class T>
void release_matrix(mat<T> m, std::int32_t row_lo) {
  vec<T>* table = &m[row_lo - 1];
  std::free(table->block);
  std::free(table);
}

}  // namespace

fvec vector(std::int32_t lo, std::int32_t hi) {
  return make_vector<float>(lo, hi, "allocation failure in vector()");
}
ivec ivector(std::int32_t lo, std::int32_t hi) {
  return make_vector<std::int32_t>(lo, hi, "allocation failure in ivector()");
}
cvec cvector(std::int32_t lo, std::int32_t hi) {
  return make_vector<char>(lo, hi, "allocation failure in cvector()");
}
lvec lvector(std::int32_t lo, std::int32_t hi) {
  return make_vector<std::int32_t>(lo, hi, "allocation failure in lvector()");
}
dvec dvector(std::int32_t lo, std::int32_t hi) {
  return make_vector<double>(lo, hi, "allocation failure in dvector()");
}

void free_vector(fvec v, std::int32_t lo, std::int32_t) {
  release_vector(v, lo);
}
void free_ivector(ivec v, std::int32_t lo, std::int32_t) {
  release_vector(v, lo);
}
void free_cvector(cvec v, std::int32_t lo, std::int32_t) {
  release_vector(v, lo);
}
void free_lvector(lvec v, std::int32_t lo, std::int32_t) {
  release_vector(v, lo);
}
void free_dvector(dvec v, std::int32_t lo, std::int32_t) {
  release_vector(v, lo);
}

fmat matrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
            std::int32_t col_hi) {
  return make_matrix<float>(row_lo, row_hi, col_lo, col_hi);
}
dmat dmatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi) {
  return make_matrix<double>(row_lo, row_hi, col_lo, col_hi);
}
imat imatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi) {
  return make_matrix<std::int32_t>(row_lo, row_hi, col_lo, col_hi);
}
lmat lmatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi) {
  return make_matrix<std::int32_t>(row_lo, row_hi, col_lo, col_hi);
}

void free_matrix(fmat m, std::int32_t row_lo, std::int32_t, std::int32_t, std::int32_t) {
  release_matrix(m, row_lo);
}
void free_dmatrix(dmat m, std::int32_t row_lo, std::int32_t, std::int32_t, std::int32_t) {
  release_matrix(m, row_lo);
}
void free_imatrix(imat m, std::int32_t row_lo, std::int32_t, std::int32_t, std::int32_t) {
  release_matrix(m, row_lo);
}
void free_lmatrix(lmat m, std::int32_t row_lo, std::int32_t, std::int32_t, std::int32_t) {
  release_matrix(m, row_lo);
}

}  // namespace peakrisk
