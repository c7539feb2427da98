#include "peakrisk/model/peaks.hpp"

#include <cmath>

#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

double tail_scale(std::int32_t n, std::int32_t k, dvec x) {
  const double threshold = x[n - k];
  double sum = 0.0;
  for (std::int32_t i = n - k + 1; i <= n; ++i) sum = sum + (x[i] - threshold);
  return (sum + 0.5 * threshold) / k;
}

double peak_quantile(std::int32_t n, std::int32_t k, dvec x, double scale, double u) {
  const double p = 1.0 - static_cast<double>(k) / static_cast<double>(n);
  if (p >= u) {
    const double t = n * u;
    // t > 0 here, so truncation is the floor, without a library call.
    const std::int32_t j = static_cast<std::int32_t>(t);
    // Below x[1] the anchor 0.0 stands in for the record's spare slot.
    const double lower = j > 0 ? x[j] : 0.0;
    return lower + (x[j + 1] - lower) * (t - j);
  }
  return x[n - k] - scale * std::log((1.0 - u) * n / k);
}

void resample_peaks(std::int32_t n, dvec source, dvec dest, std::int32_t sort_flag,
                    std::int32_t* state) {
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t j = static_cast<std::int32_t>(uniform01(state) * n) + 1;
    dest[i] = source[j];
  }
  if (sort_flag == 1) sort(static_cast<std::uint32_t>(n), dest);
}

double empirical_deviate(std::int32_t n, dvec x, std::int32_t* state) {
  const double t = (n - 1) * uniform01(state);
  const std::int32_t i = static_cast<std::int32_t>(std::floor(t)) + 1;
  return x[i] + (x[i + 1] - x[i]) * ((t - i) + 1);
}

void resample_peaks_offset(std::int32_t n, std::int32_t offset, dvec source, dvec dest,
                           std::int32_t* excluded, std::int32_t* kept,
                           std::int32_t* state) {
  *kept = 0;
  *excluded = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t q = static_cast<std::int32_t>(uniform01(state) * n) + 1 - offset;
    if (q > 0) {
      ++*kept;
      dest[*kept] = source[q];
    } else {
      ++*excluded;
    }
  }
  sort(static_cast<std::uint32_t>(*kept), dest);
}

}  // namespace peakrisk
