#include "peakrisk/driver/sampling.hpp"

#include <cstdio>
#include <string>

#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

namespace {

std::string source_text(std::int32_t realization) {
  return realization == 0 ? std::string("the peak record")
                          : "the resample of realization " + std::to_string(realization);
}

std::string number_text(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", x);
  return buf;
}

}  // namespace

value_range reachable_values(std::int32_t n, std::int32_t k, dvec x, double scale,
                             double lo, double hi, std::int32_t realization) {
  const value_range r = accepted_values(n, k, x, scale, lo, hi);
  if (holds_no_value(r)) {
    const double low = peak_quantile(n, k, x, scale, uniform01_smallest);
    const double high = peak_quantile(n, k, x, scale, uniform01_largest);
    fatal_error("the allowed concentrations " + number_text(lo) + " to " +
                number_text(hi) + " cannot be reached: " + source_text(realization) +
                " gives concentrations from " + number_text(low) + " to " +
                number_text(high));
  }
  return r;
}

}  // namespace peakrisk
