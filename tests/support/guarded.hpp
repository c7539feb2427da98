// A one-based double vector x[1..n] with NaN in x[0] and x[n + 1]: an
// operation that reads either position gives itself away by a NaN result,
// one that writes there by a changed guard.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk_test {

struct guarded {
  explicit guarded(const std::vector<double>& v)
      : n(static_cast<std::int32_t>(v.size())), p(peakrisk::dvector(0, n + 1)) {
    p[0] = std::numeric_limits<double>::quiet_NaN();
    p[n + 1] = std::numeric_limits<double>::quiet_NaN();
    for (std::int32_t i = 1; i <= n; ++i) p[i] = v[static_cast<std::size_t>(i - 1)];
  }
  ~guarded() { peakrisk::free_dvector(p, 0, n + 1); }
  guarded(const guarded&) = delete;
  guarded& operator=(const guarded&) = delete;
  std::vector<double> values() const {
    std::vector<double> v;
    for (std::int32_t i = 1; i <= n; ++i) v.push_back(p[i]);
    return v;
  }
  bool guards_intact() const { return std::isnan(p[0]) && std::isnan(p[n + 1]); }
  std::int32_t n;
  peakrisk::dvec p;
};

}  // namespace peakrisk_test
