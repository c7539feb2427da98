// What the fits need to know of a sample before they start.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk::families_detail {

struct sample_shape {
  double min, max;
  std::int32_t distinct;  // 1, 2, or 3 for three or more
  std::int32_t at_min;    // how many values equal the smallest
};

// One pass over x[1..n], n >= 1.
inline sample_shape shape_of(std::int32_t n, dvec x) {
  sample_shape s{x[1], x[1], 1, 0};
  for (std::int32_t i = 2; i <= n; ++i) {
    if (x[i] < s.min) s.min = x[i];
    if (x[i] > s.max) s.max = x[i];
  }
  bool inner = false;
  for (std::int32_t i = 1; i <= n; ++i) {
    s.at_min += x[i] == s.min;
    inner = inner || (x[i] > s.min && x[i] < s.max);
  }
  s.distinct = s.min == s.max ? 1 : (inner ? 3 : 2);
  return s;
}

}  // namespace peakrisk::families_detail
