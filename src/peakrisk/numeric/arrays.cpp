/*
 * Allocates and releases arrays indexed from a chosen lower bound, as a malloc block plus an
 * integer shift. The typed allocators are thin wrappers that pick the element type, message and
 * failure policy, then hand over to make_vector or make_matrix. Those two check the bounds, take
 * memory through heap_block and return a handle by value; their failures go to fail_bounds or
 * fail_bytes, which do not return. The free functions work back from the handle to the address
 * malloc gave, so they need the same lower bound as the allocation.
 */
#include "peakrisk/numeric/arrays.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "peakrisk/numeric/fatal.hpp"

namespace peakrisk {

// The text is copied into the object's own array, so the local buffers of fail_bounds and
// fail_bytes may vanish as the exception leaves them.
allocation_failure::allocation_failure(const char* what) {
  std::snprintf(what_, sizeof what_, "%s", what);
}

namespace {

constexpr std::size_t largest_size = std::numeric_limits<std::size_t>::max();

// count elements of the given size, or null when the byte count does not fit
// in a size_t or the heap refuses.
void* heap_block(std::uint64_t count, std::size_t size) {
  // Dividing the limit rather than multiplying the count keeps the test itself from wrapping; size
  // must not be zero.
  if (count > largest_size / size) return nullptr;
  return std::malloc(static_cast<std::size_t>(count) * size);
}

// Whether a 32-bit shift can map index lo to position first. The difference is taken in 64 bits:
// first 1 and lo -2147483647 give 2147483648, one more than a shift holds, so -2147483646 is the
// smallest lower bound the arrays accept.
bool shift_fits(std::int64_t first, std::int64_t lo) {
  const std::int64_t shift = first - lo;
  return shift >= std::numeric_limits<std::int32_t>::min() &&
         shift <= std::numeric_limits<std::int32_t>::max();
}

// A failed request ends the run with the family's message, or throws it with
// what was asked for.
enum class on_failure { end_run, throw_failure };

// When the run is to end, only the bare message is passed on; the bounds are added for the
// exception alone.
[[noreturn]] void fail_bounds(on_failure how, const char* message, const char* what,
                              std::int32_t lo, std::int32_t hi) {
  if (how == on_failure::end_run) fatal_error(message);
  char text[128];
  std::snprintf(text, sizeof text, "%s: %s %" PRId32 " to %" PRId32, message, what, lo,
                hi);
  throw allocation_failure(text);
}

[[noreturn]] void fail_bytes(on_failure how, const char* message, std::uint64_t count,
                             std::size_t size) {
  if (how == on_failure::end_run) fatal_error(message);
  char text[128];
  // Repeating heap_block's test tells a size that does not fit from a refusal by the heap, and
  // keeps the product below from wrapping. A dvector from 1 to 1000000001 needs 1000000002
  // elements, reported as 8000000016 bytes.
  if (count > largest_size / size)
    std::snprintf(text, sizeof text, "%s: more than %zu bytes", message, largest_size);
  else
    std::snprintf(text, sizeof text, "%s: %zu bytes", message,
                  static_cast<std::size_t>(count) * size);
  throw allocation_failure(text);
}

template <class T>
vec<T> make_vector(std::int32_t lo, std::int32_t hi, const char* message,
                   on_failure how) {
  // Widened first because hi - lo can exceed 32 bits. With hi = lo - 1 the count is 1, a valid
  // empty vector; with hi = lo - 2 it is 0 and is refused.
  const std::int64_t count = std::int64_t{hi} - lo + 2;  // elements plus the spare slot
  if (count <= 0 || !shift_fits(1, lo)) fail_bounds(how, message, "bounds", lo, hi);
  T* block = static_cast<T*>(heap_block(static_cast<std::uint64_t>(count), sizeof(T)));
  if (block == nullptr)
    fail_bytes(how, message, static_cast<std::uint64_t>(count), sizeof(T));
  // Index lo lands on block position 1. Bounds -2 to 2 give 6 elements and shift 3, so p[-2] is
  // block[1] and p[2] is block[5].
  return vec<T>{block, static_cast<std::int32_t>(1 - std::int64_t{lo})};
}

template <class T>
void release_vector(vec<T> v, std::int32_t lo) {
  // Index lo - 1 plus the shift 1 - lo is position 0, the address malloc returned. A different lo
  // would hand free a pointer it never gave out.
  std::free(&v[lo - 1]);
}

// Makes two heap blocks, the row table and then the elements. Rows are checked and the table
// allocated before the columns are looked at, so bad rows are reported first when both ranges are
// wrong.
template <class T>
mat<T> make_matrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
                   std::int32_t col_hi, on_failure how) {
  static const char* const table_message = "allocation failure 1 in matrix()";
  static const char* const block_message = "allocation failure 2 in matrix()";
  const std::int64_t rows = std::int64_t{row_hi} - row_lo + 1;
  const std::int64_t cols = std::int64_t{col_hi} - col_lo + 1;

  if (rows < 0 || !shift_fits(1, row_lo))
    fail_bounds(how, table_message, "rows", row_lo, row_hi);
  const auto table_count = static_cast<std::uint64_t>(rows + 1);
  auto* table = static_cast<vec<T>*>(heap_block(table_count, sizeof(vec<T>)));
  if (table == nullptr) fail_bytes(how, table_message, table_count, sizeof(vec<T>));
  const auto row_shift = static_cast<std::int32_t>(1 - std::int64_t{row_lo});

  // An empty row range (rows == 0) still gets its element block of the spare
  // slot. Both shifts fit, so rows and cols are below 2^32 and so is the
  // element count below 2^64.
  if (cols < 0 || !shift_fits(1, col_lo)) {
    // The table must go before the failure call, which does not come back and may throw; nothing
    // else would still hold its address.
    std::free(table);
    fail_bounds(how, block_message, "columns", col_lo, col_hi);
  }
  const std::uint64_t elements =
      static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols) + 1;
  T* block = static_cast<T*>(heap_block(elements, sizeof(T)));
  if (block == nullptr) {
    std::free(table);
    fail_bytes(how, block_message, elements, sizeof(T));
  }
  const auto col_shift = static_cast<std::int32_t>(1 - std::int64_t{col_lo});

  // Rows overlap by their spare position. With rows 1 to 2 and columns 1 to 3 there are 7
  // elements; row 2 starts at block + 3, so m[2][1] is block[4] and m[2][0] is block[3], which is
  // also m[1][3]. Placement new is used because the table is raw malloc memory.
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
  // The element block's address is stored inside the table, so it has to be read and freed before
  // the table is.
  std::free(table->block);
  std::free(table);
}

// Shared by both overloads of each allocator, so ending the run and throwing start from the same
// wording.
constexpr const char* fvector_message = "allocation failure in vector()";
constexpr const char* ivector_message = "allocation failure in ivector()";
constexpr const char* cvector_message = "allocation failure in cvector()";
constexpr const char* lvector_message = "allocation failure in lvector()";
constexpr const char* dvector_message = "allocation failure in dvector()";

constexpr on_failure end_run = on_failure::end_run;
constexpr on_failure throw_failure = on_failure::throw_failure;

}  // namespace

void* allocate_block(std::int64_t count, std::size_t size, const char* message) {
  // The sign is tested before the cast, which would turn a negative count into a huge one. The
  // block comes from malloc, so std::free releases it.
  void* block = count > 0 ? heap_block(static_cast<std::uint64_t>(count), size) : nullptr;
  if (block == nullptr) fatal_error(message);
  return block;
}

// For example, first 1 and lo -4 give 5, and index -4 then reaches position 1.
std::int32_t index_shift(std::int64_t first, std::int64_t lo, const char* message) {
  if (!shift_fits(first, lo)) fatal_error(message);
  return static_cast<std::int32_t>(first - lo);
}

fvec vector(std::int32_t lo, std::int32_t hi) {
  return make_vector<float>(lo, hi, fvector_message, end_run);
}
ivec ivector(std::int32_t lo, std::int32_t hi) {
  return make_vector<std::int32_t>(lo, hi, ivector_message, end_run);
}
cvec cvector(std::int32_t lo, std::int32_t hi) {
  return make_vector<char>(lo, hi, cvector_message, end_run);
}
// Same element type as ivector; only the message differs.
lvec lvector(std::int32_t lo, std::int32_t hi) {
  return make_vector<std::int32_t>(lo, hi, lvector_message, end_run);
}
dvec dvector(std::int32_t lo, std::int32_t hi) {
  return make_vector<double>(lo, hi, dvector_message, end_run);
}

// The tag argument selects these overloads at compile time; its value is not used.
fvec vector(std::int32_t lo, std::int32_t hi, throw_on_failure_t) {
  return make_vector<float>(lo, hi, fvector_message, throw_failure);
}
ivec ivector(std::int32_t lo, std::int32_t hi, throw_on_failure_t) {
  return make_vector<std::int32_t>(lo, hi, ivector_message, throw_failure);
}
cvec cvector(std::int32_t lo, std::int32_t hi, throw_on_failure_t) {
  return make_vector<char>(lo, hi, cvector_message, throw_failure);
}
lvec lvector(std::int32_t lo, std::int32_t hi, throw_on_failure_t) {
  return make_vector<std::int32_t>(lo, hi, lvector_message, throw_failure);
}
dvec dvector(std::int32_t lo, std::int32_t hi, throw_on_failure_t) {
  return make_vector<double>(lo, hi, dvector_message, throw_failure);
}

// The upper bound is left unnamed because the block's start follows from the lower one alone.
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

// The matrix allocators share the two messages in make_matrix, so the text does not tell which
// element type was asked for.
fmat matrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
            std::int32_t col_hi) {
  return make_matrix<float>(row_lo, row_hi, col_lo, col_hi, end_run);
}
dmat dmatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi) {
  return make_matrix<double>(row_lo, row_hi, col_lo, col_hi, end_run);
}
imat imatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi) {
  return make_matrix<std::int32_t>(row_lo, row_hi, col_lo, col_hi, end_run);
}
lmat lmatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi) {
  return make_matrix<std::int32_t>(row_lo, row_hi, col_lo, col_hi, end_run);
}

fmat matrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
            std::int32_t col_hi, throw_on_failure_t) {
  return make_matrix<float>(row_lo, row_hi, col_lo, col_hi, throw_failure);
}
dmat dmatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi, throw_on_failure_t) {
  return make_matrix<double>(row_lo, row_hi, col_lo, col_hi, throw_failure);
}
imat imatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi, throw_on_failure_t) {
  return make_matrix<std::int32_t>(row_lo, row_hi, col_lo, col_hi, throw_failure);
}
lmat lmatrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
             std::int32_t col_hi, throw_on_failure_t) {
  return make_matrix<std::int32_t>(row_lo, row_hi, col_lo, col_hi, throw_failure);
}

// Only the first row bound matters here: it leads to table position 0, and from there to both
// blocks.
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
