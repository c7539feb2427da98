// One-based views over storage that someone else owns.
//
// A sub-matrix view and a converted matrix own only their row table (rows + 1
// vector handles, position 0 spare); each row handle addresses the storage
// the view was made from, so reads and writes through the view reach that
// storage. A converted vector owns nothing: it is the caller's zero-based
// pointer with shift -lo, so that p[lo + k] is a[k].
//
// Releasing a view gives back its row table only, found from the handle and
// the view's own first row index; the storage stays its owner's. Bounds that
// describe fewer than zero rows or columns count as a failed request.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// Rows src_row_lo..src_row_hi of a, from column src_col_lo on, indexed from
// row_lo and col_lo: v[row_lo + r][col_lo + c] is a[src_row_lo + r][src_col_lo + c].
// src_col_hi is accepted and not used. "allocation failure in submatrix()".
fmat submatrix(fmat a, std::int32_t src_row_lo, std::int32_t src_row_hi,
               std::int32_t src_col_lo, std::int32_t src_col_hi, std::int32_t row_lo,
               std::int32_t col_lo);

// rows*cols values stored row after row from a[0]:
// m[row_lo + r][col_lo + c] is a[r*cols + c].
// "allocation failure in convert_matrix()" / "... in convert_dmatrix()".
fmat convert_matrix(float* a, std::int32_t row_lo, std::int32_t row_hi,
                    std::int32_t col_lo, std::int32_t col_hi);
dmat convert_dmatrix(double* a, std::int32_t row_lo, std::int32_t row_hi,
                     std::int32_t col_lo, std::int32_t col_hi);

// The releases use only the handle and row_lo.
void free_submatrix(fmat v, std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                    std::int32_t col_hi);
void free_convert_matrix(fmat m, std::int32_t row_lo, std::int32_t row_hi,
                         std::int32_t col_lo, std::int32_t col_hi);
void free_convert_dmatrix(dmat m, std::int32_t row_lo, std::int32_t row_hi,
                          std::int32_t col_lo, std::int32_t col_hi);

// p[lo + k] is a[k]; nothing is allocated, nothing can fail, no release.
fvec convert_vector(float* a, std::int32_t lo, std::int32_t hi);
dvec convert_dvector(double* a, std::int32_t lo, std::int32_t hi);
ivec convert_ivector(std::int32_t* a, std::int32_t lo, std::int32_t hi);
lvec convert_lvector(std::int32_t* a, std::int32_t lo, std::int32_t hi);

}  // namespace peakrisk
