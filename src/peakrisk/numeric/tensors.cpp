/*
 * Builds and releases three-dimensional arrays as a chain of three heap blocks: row handles point
 * into a column table, whose handles point into one element block. The typed makers differ only in
 * element type and failure texts and share one template, which sizes and allocates the blocks in
 * that order and then links them. The releases share another, which walks the chain from the row
 * table's position 0, so a tensor must come back with the row_lo it was made with.
 */
#include "peakrisk/numeric/tensors.hpp"

#include <cstdlib>
#include <new>

namespace peakrisk {

namespace {

struct tensor_messages {
  const char* rows;
  const char* columns;
  const char* elements;
};

template <class T>
tens<T> make_tensor(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                    std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi,
                    const tensor_messages& msg) {
  // Widened before subtracting, since the distance between two 32-bit bounds need not fit in 32
  // bits.
  const std::int64_t rows = std::int64_t{row_hi} - row_lo + 1;
  const std::int64_t cols = std::int64_t{col_hi} - col_lo + 1;
  const std::int64_t depth = std::int64_t{dep_hi} - dep_lo + 1;

  auto* row_table =
      static_cast<mat<T>*>(allocate_block(rows + 1, sizeof(mat<T>), msg.rows));
  // The shift puts row_lo at position 1, just after the spare: row_lo = 0 gives shift 1, row_lo =
  // 1 gives 0.
  const std::int32_t row_shift = index_shift(1, row_lo, msg.rows);

  // Zero rows would hide a negative column count: 0 * -3 + 1 is 1, an acceptable size. Passing -1
  // makes the request fail whatever rows is.
  const std::int64_t col_count = cols < 0 ? -1 : rows * cols + 1;
  auto* col_table =
      static_cast<vec<T>*>(allocate_block(col_count, sizeof(vec<T>), msg.columns));
  const std::int32_t col_shift = index_shift(1, col_lo, msg.columns);

  // The same guard for depth, which a zero row or column count would hide.
  const std::int64_t elements = depth < 0 ? -1 : rows * cols * depth + 1;
  T* block = static_cast<T*>(allocate_block(elements, sizeof(T), msg.elements));
  const std::int32_t dep_shift = index_shift(1, dep_lo, msg.elements);

  // For 2 rows, 3 columns and 4 depths, the last vector (r = 1, c = 2) is col_table[6] and starts
  // from block + 20; with dep_lo = 1 its elements are block[21] to block[24], the end of the 25
  // allocated.
  for (std::int64_t r = 0; r < rows; ++r) {
    new (&row_table[r + 1]) mat<T>{col_table + r * cols, col_shift};
    for (std::int64_t c = 0; c < cols; ++c)
      new (&col_table[r * cols + c + 1])
          vec<T>{block + (r * cols + c) * depth, dep_shift};
  }
  // Set outside the loop, so that the links exist when there are no rows or columns. No valid
  // index reaches these two positions.
  new (&row_table[0]) mat<T>{col_table, col_shift};
  new (&col_table[0]) vec<T>{block, dep_shift};
  return tens<T>{row_table, row_shift};
}

// Index row_lo - 1 plus the shift 1 - row_lo is position 0, the address the row table was
// allocated at; another row_lo would hand free a pointer into the middle. Each link is read before
// the table holding it is freed, hence elements first and row table last.
template <class T>
void release_tensor(tens<T> t, std::int32_t row_lo) {
  mat<T>* row_table = &t[row_lo - 1];
  vec<T>* col_table = row_table->table;
  std::free(col_table->block);
  std::free(col_table);
  std::free(row_table);
}

}  // namespace

ftens f3tensor(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
               std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi) {
  static const tensor_messages msg{"allocation failure 1 in f3tensor()",
                                   "allocation failure 2 in f3tensor()",
                                   "allocation failure 3 in f3tensor()"};
  return make_tensor<float>(row_lo, row_hi, col_lo, col_hi, dep_lo, dep_hi, msg);
}

dtens df3tensor(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi) {
  static const tensor_messages msg{"allocation failure 1 in df3tensor()",
                                   "allocation failure 2 in df3tensor()",
                                   "allocation failure 3 in df3tensor()"};
  return make_tensor<double>(row_lo, row_hi, col_lo, col_hi, dep_lo, dep_hi, msg);
}

itens itensor(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
              std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi) {
  static const tensor_messages msg{"allocation failure 1 in f3tensor()",
                                   "allocation failure 2 in itensor()",
                                   "allocation failure 3 in itensor()"};
  return make_tensor<std::int32_t>(row_lo, row_hi, col_lo, col_hi, dep_lo, dep_hi, msg);
}

ltens ltensor(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
              std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi) {
  static const tensor_messages msg{"allocation failure 1 in ltensor()",
                                   "allocation failure 2 in ltensor()",
                                   "allocation failure 3 in ltensor()"};
  return make_tensor<std::int32_t>(row_lo, row_hi, col_lo, col_hi, dep_lo, dep_hi, msg);
}

void free_f3tensor(ftens t, std::int32_t row_lo, std::int32_t, std::int32_t, std::int32_t,
                   std::int32_t, std::int32_t) {
  release_tensor(t, row_lo);
}
void free_df3tensor(dtens t, std::int32_t row_lo, std::int32_t, std::int32_t,
                    std::int32_t, std::int32_t, std::int32_t) {
  release_tensor(t, row_lo);
}
void free_itensor(itens t, std::int32_t row_lo, std::int32_t, std::int32_t, std::int32_t,
                  std::int32_t, std::int32_t) {
  release_tensor(t, row_lo);
}
void free_ltensor(ltens t, std::int32_t row_lo, std::int32_t, std::int32_t, std::int32_t,
                  std::int32_t, std::int32_t) {
  release_tensor(t, row_lo);
}

}  // namespace peakrisk
