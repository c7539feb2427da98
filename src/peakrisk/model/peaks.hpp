// The distribution of a yearly peak concentration, built from a record
// x[1..n] sorted ascending, and the bootstrap of the record.
//
// Up to the threshold x[n-k] the distribution is the piecewise-linear
// empirical one, with x[j] at cumulative probability j/n and the lower anchor
// 0.0 at probability 0; above it an exponential tail with the exceedance
// probability (k/n) exp(-(c - x[n-k]) / scale) replaces the k largest peaks,
// which enter only through the scale. With the anchor 0.0 and the scale of
// tail_scale the mean of the distribution is exactly the mean of the record.
// The spare slot x[0] is never read, nor anything beyond x[n]. Values are
// exact up to the rounding of one interpolation or one logarithm.
//
// Nothing is validated: 1 <= k <= n - 1, a sorted record and destinations of
// n elements are the caller's duty. Each draw takes a generator value or,
// through the process-wide generator, a state word (not re-entrant; see
// random/uniform.hpp).
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

// (sum of x[i] - x[n-k] over the k largest, plus 0.5 * x[n-k]) / k: the mean
// excess over the threshold plus the term that makes the means agree.
double tail_scale(std::int32_t n, std::int32_t k, dvec x);

// The concentration at cumulative probability u (0 < u < 1): an interpolation
// at j = floor(n u) (j = 0 interpolates from the anchor 0.0) while
// u <= 1 - k/n, else x[n-k] - scale * ln((1 - u) n / k). Constant time.
double peak_quantile(std::int32_t n, std::int32_t k, dvec x, double scale, double u);

// peak_quantile at the deviates of the generator's table values
// values[1..count] (uniform01_of), into q[1..count]: the same values, the
// branches of the body turned into table look-ups and the logarithms of the
// tail taken in a pass of their own.
void peak_quantiles(std::int32_t n, std::int32_t k, dvec x, double scale,
                    std::int32_t count, ivec values, dvec q);

// dest[1..n] drawn with replacement from source[1..n] at positions
// trunc(u n) + 1; sorted when sort_flag is 1, in the order drawn for any
// other flag. Exactly n uniform draws.
void resample_peaks(std::int32_t n, dvec source, dvec dest, std::int32_t sort_flag,
                    generator& g);
void resample_peaks(std::int32_t n, dvec source, dvec dest, std::int32_t sort_flag,
                    std::int32_t* state);

// resample_peaks with sort_flag 1 for a source sorted ascending (no NaN, no
// zero of either sign beside the other), n >= 1: the same draws and the same
// dest. Sorted positions read off a sorted source are the sorted values, so
// counting the positions replaces the sort: O(n), where the sort is
// O(n log n).
void resample_sorted_peaks(std::int32_t n, dvec source, dvec dest, generator& g);
void resample_sorted_peaks(std::int32_t n, dvec source, dvec dest, std::int32_t* state);

// A draw from the piecewise-linear distribution with x[i] at probability
// (i - 1)/(n - 1), between x[1] and x[n], without a tail (n >= 2). One
// uniform draw.
double empirical_deviate(std::int32_t n, dvec x, generator& g);
double empirical_deviate(std::int32_t n, dvec x, std::int32_t* state);

// A bootstrap of n draws at positions 1..n of which positions 1..offset are
// counted as excluded and position q > offset copies source[q - offset];
// dest[1..kept] is sorted, dest beyond kept untouched. excluded + kept = n.
void resample_peaks_offset(std::int32_t n, std::int32_t offset, dvec source, dvec dest,
                           std::int32_t* excluded, std::int32_t* kept, generator& g);
void resample_peaks_offset(std::int32_t n, std::int32_t offset, dvec source, dvec dest,
                           std::int32_t* excluded, std::int32_t* kept,
                           std::int32_t* state);

}  // namespace peakrisk
