// One-based three-dimensional tensors over any integer index ranges.
//
// A tensor made for rows row_lo..row_hi, columns col_lo..col_hi and depths
// dep_lo..dep_hi indexes t[i][j][k]. It is three heap blocks, each with a
// spare position 0: a row table of rows + 1 matrix handles, a column table of
// rows*cols + 1 vector handles and one element block of rows*cols*depth + 1
// elements, depth running fastest, then columns, then rows, without gaps.
// So t[i] is a matrix handle and t[i][j] a vector handle over the depths
// that any matrix or vector operation accepts. Elements are not initialised.
//
// Handles are block starts plus shifts, as for the vectors and matrices. The
// spare positions of the two tables remember the next block, so the release
// finds all three even for an empty range.
//
// Message 1, 2 or 3 names a failed row table, column table or element block;
// bounds that describe fewer than zero rows, columns or depths fail at the
// table or block that introduces that dimension. The releases take the bounds
// the tensor was made with and use only the handle and row_lo.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

template <class T>
struct tens {
  mat<T>* table = nullptr;  // row table; position 0 is spare
  std::int32_t shift = 0;   // row i lives at table[i + shift]
  mat<T>& operator[](std::int32_t i) const { return table[i + shift]; }
};

using ftens = tens<float>;
using dtens = tens<double>;
using itens = tens<std::int32_t>;
using ltens = tens<std::int32_t>;

// Messages "allocation failure N in f3tensor()" for N = 1, 2, 3.
ftens f3tensor(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
               std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi);
// Messages "allocation failure N in df3tensor()".
dtens df3tensor(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi);
// Messages "allocation failure 1 in f3tensor()" (sic: the row table shares the
// float tensor's text), "allocation failure 2 in itensor()" and
// "allocation failure 3 in itensor()".
itens itensor(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
              std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi);
// Messages "allocation failure N in ltensor()".
ltens ltensor(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
              std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi);

void free_f3tensor(ftens t, std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                   std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi);
void free_df3tensor(dtens t, std::int32_t row_lo, std::int32_t row_hi,
                    std::int32_t col_lo, std::int32_t col_hi, std::int32_t dep_lo,
                    std::int32_t dep_hi);
void free_itensor(itens t, std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                  std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi);
void free_ltensor(ltens t, std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                  std::int32_t col_hi, std::int32_t dep_lo, std::int32_t dep_hi);

}  // namespace peakrisk
