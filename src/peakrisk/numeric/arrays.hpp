// One-based vectors and matrices over any integer index range.
//
// A vector handle made for bounds lo..hi indexes p[lo]..p[hi]; its heap block
// holds hi - lo + 2 elements, block position 0 being a spare slot that p[lo - 1]
// reaches and that nothing here writes. A matrix keeps its rows one after
// another in one element block, and each row m[i] is itself a vector handle
// over the column bounds (its p[col_lo - 1] is the last element of the row
// before it). Elements are not initialised.
//
// A handle is the block's start plus a shift, not a pointer moved before the
// block: the classic offset pointer is undefined behaviour in C++, the shift
// costs one addition per index and is hoisted out of loops.
//
// Bounds and index arithmetic are signed 32-bit. A failed heap request, or
// bounds that describe fewer than zero elements or an index the handle cannot
// reach, end the run through fatal_error with the allocator's message; given
// throw_on_failure, the allocators throw allocation_failure instead. Releases
// take the handle and the bounds the array was made with and use only the
// lower ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace peakrisk {

template <class T>
struct vec {
  T* block = nullptr;      // start of the storage (the spare slot for an owned vector)
  std::int32_t shift = 0;  // element i lives at block[i + shift]
  T& operator[](std::int32_t i) const { return block[i + shift]; }
};

template <class T>
struct mat {
  vec<T>* table = nullptr;  // row table; position 0 is spare
  std::int32_t shift = 0;
  vec<T>& operator[](std::int32_t i) const { return table[i + shift]; }
};

using fvec = vec<float>;
using dvec = vec<double>;
using ivec = vec<std::int32_t>;
using lvec = vec<std::int32_t>;  // the family's "long" is a 4-byte integer
using cvec = vec<char>;
using fmat = mat<float>;
using dmat = mat<double>;
using imat = mat<std::int32_t>;
using lmat = mat<std::int32_t>;

// A failed request of an allocator given throw_on_failure. what() is the
// allocator's message and what it asked for: "allocation failure in
// dvector(): 8000000016 bytes", "...: more than 18446744073709551615 bytes"
// where the bytes do not fit in a size_t, "...: bounds 1 to -5" (matrices:
// "rows" or "columns") where the bounds cannot make the array.
class allocation_failure : public std::bad_alloc {
 public:
  explicit allocation_failure(const char* what);  // cut at 127 bytes
  const char* what() const noexcept override { return what_; }

 private:
  char what_[128];
};

// The tag that makes an allocator throw where it would end the run (the
// owners of owned.hpp pass it).
struct throw_on_failure_t {
  explicit throw_on_failure_t() = default;
};
inline constexpr throw_on_failure_t throw_on_failure{};

fvec vector(std::int32_t lo, std::int32_t hi);
ivec ivector(std::int32_t lo, std::int32_t hi);
cvec cvector(std::int32_t lo, std::int32_t hi);
lvec lvector(std::int32_t lo, std::int32_t hi);
dvec dvector(std::int32_t lo, std::int32_t hi);
fvec vector(std::int32_t lo, std::int32_t hi, throw_on_failure_t);
ivec ivector(std::int32_t lo, std::int32_t hi, throw_on_failure_t);
cvec cvector(std::int32_t lo, std::int32_t hi, throw_on_failure_t);
lvec lvector(std::int32_t lo, std::int32_t hi, throw_on_failure_t);
dvec dvector(std::int32_t lo, std::int32_t hi, throw_on_failure_t);

void free_vector(fvec v, std::int32_t lo, std::int32_t hi);
void free_ivector(ivec v, std::int32_t lo, std::int32_t hi);
void free_cvector(cvec v, std::int32_t lo, std::int32_t hi);
void free_lvector(lvec v, std::int32_t lo, std::int32_t hi);
void free_dvector(dvec v, std::int32_t lo, std::int32_t hi);

fmat matrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
            std::int32_t col_hi);
dmat dmatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi);
imat imatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi);
lmat lmatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi);
fmat matrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
            std::int32_t col_hi, throw_on_failure_t);
dmat dmatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi, throw_on_failure_t);
imat imatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi, throw_on_failure_t);
lmat lmatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi, throw_on_failure_t);

void free_matrix(fmat m, std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                 std::int32_t col_hi);
void free_dmatrix(dmat m, std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                  std::int32_t col_hi);
void free_imatrix(imat m, std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                  std::int32_t col_hi);
void free_lmatrix(lmat m, std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                  std::int32_t col_hi);

// Building block of the family: one heap block of count elements of the given
// size, or fatal_error(message) when count is not positive, the byte count
// does not fit, or the heap refuses.
void* allocate_block(std::int64_t count, std::size_t size, const char* message);

// The shift that makes index lo land on block position `first`, or
// fatal_error(message) when it does not fit in 32 bits.
std::int32_t index_shift(std::int64_t first, std::int64_t lo, const char* message);

}  // namespace peakrisk
