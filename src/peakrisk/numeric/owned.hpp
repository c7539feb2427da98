// Owners of one-based vectors and matrices.
//
// An owner allocates through the array family and gives the array back in its
// destructor with the bounds it was made with, so that no path, a fatal exit
// excepted, has to free by hand. A request the family's allocator would end
// the run for throws allocation_failure (arrays.hpp) instead, and the caller
// decides. An owner hands out the family's plain handle, which every
// operation takes unchanged. Owners move and never copy.
//
//   owned_dvector risks(1, n);       // dvector(1, n, throw_on_failure)
//   sort(n, risks.get());            // free_dvector(risks, 1, n) at scope end
#pragma once

#include <cstdint>
#include <utility>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

template <class T, vec<T> (*allocate)(std::int32_t, std::int32_t, throw_on_failure_t),
          void (*release)(vec<T>, std::int32_t, std::int32_t)>
class owned_vector {
 public:
  owned_vector(std::int32_t lo, std::int32_t hi)
      : v_(allocate(lo, hi, throw_on_failure)), lo_(lo), hi_(hi) {}
  ~owned_vector() {
    if (v_.block != nullptr) release(v_, lo_, hi_);
  }
  owned_vector(owned_vector&& other) noexcept
      : v_(std::exchange(other.v_, vec<T>{})), lo_(other.lo_), hi_(other.hi_) {}
  owned_vector& operator=(owned_vector&& other) noexcept {
    std::swap(v_, other.v_);
    std::swap(lo_, other.lo_);
    std::swap(hi_, other.hi_);
    return *this;
  }
  owned_vector(const owned_vector&) = delete;
  owned_vector& operator=(const owned_vector&) = delete;

  vec<T> get() const { return v_; }
  T& operator[](std::int32_t i) const { return v_[i]; }
  std::int32_t lo() const { return lo_; }
  std::int32_t hi() const { return hi_; }

 private:
  vec<T> v_;
  std::int32_t lo_, hi_;
};

template <class T,
          mat<T> (*allocate)(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             throw_on_failure_t),
          void (*release)(mat<T>, std::int32_t, std::int32_t, std::int32_t, std::int32_t)>
class owned_matrix {
 public:
  owned_matrix(std::int32_t row_lo, std::int32_t row_hi, std::int32_t col_lo,
               std::int32_t col_hi)
      : m_(allocate(row_lo, row_hi, col_lo, col_hi, throw_on_failure)),
        bounds_{row_lo, row_hi, col_lo, col_hi} {}
  ~owned_matrix() {
    if (m_.table != nullptr) release(m_, bounds_[0], bounds_[1], bounds_[2], bounds_[3]);
  }
  owned_matrix(owned_matrix&& other) noexcept
      : m_(std::exchange(other.m_, mat<T>{})),
        bounds_{other.bounds_[0], other.bounds_[1], other.bounds_[2], other.bounds_[3]} {}
  owned_matrix& operator=(owned_matrix&& other) noexcept {
    std::swap(m_, other.m_);
    std::swap(bounds_, other.bounds_);
    return *this;
  }
  owned_matrix(const owned_matrix&) = delete;
  owned_matrix& operator=(const owned_matrix&) = delete;

  mat<T> get() const { return m_; }
  vec<T>& operator[](std::int32_t i) const { return m_[i]; }

 private:
  mat<T> m_;
  std::int32_t bounds_[4];
};

using owned_fvector = owned_vector<float, vector, free_vector>;
using owned_dvector = owned_vector<double, dvector, free_dvector>;
using owned_ivector = owned_vector<std::int32_t, ivector, free_ivector>;
using owned_lvector = owned_vector<std::int32_t, lvector, free_lvector>;
using owned_cvector = owned_vector<char, cvector, free_cvector>;
using owned_dmatrix = owned_matrix<double, dmatrix, free_dmatrix>;
using owned_imatrix = owned_matrix<std::int32_t, imatrix, free_imatrix>;

}  // namespace peakrisk
