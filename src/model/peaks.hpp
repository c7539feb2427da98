// The empirical distribution of a sorted peak record x[1..n] with an
// exponential upper tail in place of its k largest peaks, and the bootstrap of
// the record.
#pragma once

#include <cstdint>

#include "numeric/arrays.hpp"

namespace peakrisk {

// (sum of x[i] - x[n-k] over the k largest, plus 0.5 * x[n-k]) / k.
double tail_scale(std::int32_t n, std::int32_t k, dvec x);

// The concentration at cumulative probability u (0 < u < 1).
double peak_quantile(std::int32_t n, std::int32_t k, dvec x, double scale, double u);

// dest[1..n] drawn with replacement from source[1..n]; sorted when sort_flag
// is 1. Exactly n uniform draws.
void resample_peaks(std::int32_t n, dvec source, dvec dest, std::int32_t sort_flag,
                    std::int32_t* state);

// A draw from the piecewise-linear distribution between x[1] and x[n].
double empirical_deviate(std::int32_t n, dvec x, std::int32_t* state);

// A bootstrap that counts the draws falling on positions 1..offset as
// excluded and copies source[position - offset] for the others.
void resample_peaks_offset(std::int32_t n, std::int32_t offset, dvec source, dvec dest,
                           std::int32_t* excluded, std::int32_t* kept,
                           std::int32_t* state);

}  // namespace peakrisk
