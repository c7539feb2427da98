// Symmetric positive definite systems of order 2 or 3, by Cholesky's
// factorization (row-major k x k matrices).
#pragma once

#include <cmath>

namespace peakrisk::families_detail {

// a = L L^T into l (lower triangle); false when a is not positive definite.
inline bool cholesky(int k, const double* a, double* l) {
  for (int i = 0; i < 9; ++i) l[i] = 0.0;
  for (int r = 0; r < k; ++r) {
    for (int c = 0; c <= r; ++c) {
      double s = a[k * r + c];
      for (int j = 0; j < c; ++j) s -= l[k * r + j] * l[k * c + j];
      if (r == c) {
        if (!(s > 0.0)) return false;
        l[k * r + r] = std::sqrt(s);
      } else {
        l[k * r + c] = s / l[k * c + c];
      }
    }
  }
  return true;
}

// x with L L^T x = b.
inline void cholesky_solve(int k, const double* l, const double* b, double* x) {
  double y[3];
  for (int r = 0; r < k; ++r) {
    double s = b[r];
    for (int j = 0; j < r; ++j) s -= l[k * r + j] * y[j];
    y[r] = s / l[k * r + r];
  }
  for (int r = k - 1; r >= 0; --r) {
    double s = y[r];
    for (int j = r + 1; j < k; ++j) s -= l[k * j + r] * x[j];
    x[r] = s / l[k * r + r];
  }
}

// The solution of (a + lambda D) d = b, D the diagonal of |a| (1 where a
// diagonal element is 0), with lambda 0 when a is positive definite and
// otherwise the first of 1e-6, 1e-5, ..., 1e12 that makes it so; the
// steepest ascent step b / max |a_ii| when none does. Returns lambda (-1
// for the steepest ascent step).
inline double damped_solve(int k, const double* a, const double* b, double* d) {
  double l[9], m[9];
  double lambda = 0.0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    for (int i = 0; i < k * k; ++i) m[i] = a[i];
    for (int i = 0; i < k; ++i) {
      const double di = std::fabs(a[k * i + i]);
      m[k * i + i] += lambda * (di > 0.0 ? di : 1.0);
    }
    if (cholesky(k, m, l)) {
      cholesky_solve(k, l, b, d);
      return lambda;
    }
    lambda = lambda == 0.0 ? 1e-6 : 10.0 * lambda;
  }
  double big = 0.0;
  for (int i = 0; i < k; ++i) big = std::fmax(big, std::fabs(a[k * i + i]));
  for (int i = 0; i < k; ++i) d[i] = b[i] / (big > 0.0 ? big : 1.0);
  return -1.0;
}

// The inverse of a positive definite a into inv; false (inv untouched) when
// a is not positive definite.
inline bool spd_inverse(int k, const double* a, double* inv) {
  double l[9];
  if (!cholesky(k, a, l)) return false;
  for (int c = 0; c < k; ++c) {
    double e[3] = {0.0, 0.0, 0.0}, col[3];
    e[c] = 1.0;
    cholesky_solve(k, l, e, col);
    for (int r = 0; r < k; ++r) inv[k * r + c] = col[r];
  }
  return true;
}

}  // namespace peakrisk::families_detail
