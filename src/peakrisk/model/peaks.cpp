#include "peakrisk/model/peaks.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/numeric/views.hpp"
#include "peakrisk/random/internal/word_generator.hpp"

namespace peakrisk {

double tail_scale(std::int32_t n, std::int32_t k, dvec x) {
  const double threshold = x[n - k];
  double sum = 0.0;
  for (std::int32_t i = n - k + 1; i <= n; ++i) sum = sum + (x[i] - threshold);
  return (sum + 0.5 * threshold) / k;
}

namespace {

double body_limit(std::int32_t n, std::int32_t k) {
  return 1.0 - static_cast<double>(k) / static_cast<double>(n);
}

double tail_quantile(std::int32_t n, std::int32_t k, dvec x, double scale, double u) {
  return x[n - k] - scale * portable_log((1.0 - u) * n / k);
}

}  // namespace

double peak_quantile(std::int32_t n, std::int32_t k, dvec x, double scale, double u) {
  if (body_limit(n, k) >= u) {
    const double t = n * u;
    // t > 0 here, so truncation is the floor, without a library call.
    const std::int32_t j = static_cast<std::int32_t>(t);
    // Below x[1] the anchor 0.0 stands in for the record's spare slot.
    const double lower = j > 0 ? x[j] : 0.0;
    return lower + (x[j + 1] - lower) * (t - j);
  }
  return tail_quantile(n, k, x, scale, u);
}

namespace {

// The body's segment j, its lower end and width as peak_quantile forms them:
// from tables made once per call for a short record, from the record itself
// for a long one (the same operations, so the same values).
struct table_segments {
  const double* lower;
  const double* width;
  double low(std::int32_t j) const { return lower[j]; }
  double wide(std::int32_t j) const { return width[j]; }
};

struct record_segments {
  dvec x;
  // Below x[1] the anchor 0.0 stands in for the record's spare slot.
  double low(std::int32_t j) const { return j > 0 ? x[j] : 0.0; }
  double wide(std::int32_t j) const { return x[j + 1] - low(j); }
};

template <class Segments>
void quantiles_of(std::int32_t n, std::int32_t k, dvec x, double scale,
                  std::int32_t count, ivec values, dvec q, const Segments& segment) {
  const double p = body_limit(n, k);
  // In blocks, each with the list of its places in the tail, so that neither
  // pass branches on the deviate.
  constexpr std::int32_t block = 256;
  std::int32_t tail_at[block];
  double tail_log[block];
  const double top = x[n - k];
  for (std::int32_t start = 1; start <= count; start += block) {
    const std::int32_t end = std::min(count, start + block - 1);
    std::int32_t tails = 0;
    std::int32_t i = start;
#if defined(__SSE2__)
    // Two at a time: the same operations on each lane (the cap of
    // uniform01_of as a minimum, which picks the same value), the segments'
    // ends loaded lane by lane.
    const __m128d cap = _mm_set1_pd(uniform01_largest), nd = _mm_set1_pd(n);
    const __m128d smallest = _mm_set1_pd(uniform01_smallest), limit = _mm_set1_pd(p);
    for (; i + 1 <= end; i += 2) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&values[i]));
      const __m128d u = _mm_min_pd(_mm_mul_pd(smallest, _mm_cvtepi32_pd(v)), cap);
      const __m128d t = _mm_mul_pd(nd, u);
      const __m128i j = _mm_cvttpd_epi32(t);
      const int j0 = _mm_cvtsi128_si32(j), j1 = _mm_extract_epi16(j, 2);
      const __m128d low = _mm_set_pd(segment.low(j1), segment.low(j0));
      const __m128d wide = _mm_set_pd(segment.wide(j1), segment.wide(j0));
      _mm_storeu_pd(&q[i],
                    _mm_add_pd(low, _mm_mul_pd(wide, _mm_sub_pd(t, _mm_cvtepi32_pd(j)))));
      const int above = _mm_movemask_pd(_mm_cmpgt_pd(u, limit));
      tail_at[tails] = i;
      tails += above & 1;
      tail_at[tails] = i + 1;
      tails += above >> 1;
    }
#endif
    for (; i <= end; ++i) {
      const double u = uniform01_of(values[i]);
      const double t = n * u;
      const std::int32_t j = static_cast<std::int32_t>(t);
      q[i] = segment.low(j) + segment.wide(j) * (t - j);
      tail_at[tails] = i;
      tails += u > p;
    }
    // tail_quantile's logarithms over the block's tail, several at a time.
    for (std::int32_t m = 0; m < tails; ++m)
      tail_log[m] = (1.0 - uniform01_of(values[tail_at[m]])) * n / k;
    if (tails == 0) continue;
    const dvec logs = convert_dvector(tail_log, 1, tails);
    portable_logs(tails, logs, logs);
    for (std::int32_t m = 0; m < tails; ++m) q[tail_at[m]] = top - scale * tail_log[m];
  }
}

}  // namespace

void peak_quantiles(std::int32_t n, std::int32_t k, dvec x, double scale,
                    std::int32_t count, ivec values, dvec q) {
  // Every deviate below 1 has n u < n, so j <= n - 1 even where the tail
  // applies.
  constexpr std::int32_t max_table = 64;
  if (n > max_table) {
    quantiles_of(n, k, x, scale, count, values, q, record_segments{x});
    return;
  }
  double lower[max_table], width[max_table];
  for (std::int32_t j = 0; j < n; ++j) {
    lower[j] = j > 0 ? x[j] : 0.0;
    width[j] = x[j + 1] - lower[j];
  }
  quantiles_of(n, k, x, scale, count, values, q, table_segments{lower, width});
}

void resample_peaks(std::int32_t n, dvec source, dvec dest, std::int32_t sort_flag,
                    generator& g) {
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t j = static_cast<std::int32_t>(uniform01(g) * n) + 1;
    dest[i] = source[j];
  }
  if (sort_flag == 1) sort(static_cast<std::uint32_t>(n), dest);
}

void resample_peaks(std::int32_t n, dvec source, dvec dest, std::int32_t sort_flag,
                    std::int32_t* state) {
  on_word(state, [&](generator& g) { resample_peaks(n, source, dest, sort_flag, g); });
}

void resample_sorted_peaks(std::int32_t n, dvec source, dvec dest, generator& g) {
  // The draws and the count of each position: on the stack for the card's
  // record and other short ones, in arrays of their own beyond.
  constexpr std::int32_t max_stack = 64;
  std::int32_t stack_drawn[max_stack], stack_times[max_stack + 1];
  std::vector<std::int32_t> heap_drawn, heap_times;
  std::int32_t* drawn = stack_drawn;
  std::int32_t* times = stack_times;
  if (n > max_stack) {
    heap_drawn.resize(static_cast<std::size_t>(n));
    heap_times.resize(static_cast<std::size_t>(n) + 1);
    drawn = heap_drawn.data();
    times = heap_times.data();
  }
  std::fill(times, times + n + 1, 0);
  draw_table_values(1, largest_table_value, n, convert_ivector(drawn, 1, n), g);
  for (std::int32_t i = 0; i < n; ++i)
    ++times[static_cast<std::int32_t>(uniform01_of(drawn[i]) * n) + 1];
  std::int32_t i = 0;
  for (std::int32_t j = 1; j <= n; ++j)
    for (std::int32_t t = 0; t < times[j]; ++t) dest[++i] = source[j];
}

void resample_sorted_peaks(std::int32_t n, dvec source, dvec dest, std::int32_t* state) {
  on_word(state, [&](generator& g) { resample_sorted_peaks(n, source, dest, g); });
}

double empirical_deviate(std::int32_t n, dvec x, generator& g) {
  const double t = (n - 1) * uniform01(g);
  const std::int32_t i = static_cast<std::int32_t>(std::floor(t)) + 1;
  return x[i] + (x[i + 1] - x[i]) * ((t - i) + 1);
}

double empirical_deviate(std::int32_t n, dvec x, std::int32_t* state) {
  return on_word(state, [&](generator& g) { return empirical_deviate(n, x, g); });
}

void resample_peaks_offset(std::int32_t n, std::int32_t offset, dvec source, dvec dest,
                           std::int32_t* excluded, std::int32_t* kept, generator& g) {
  *kept = 0;
  *excluded = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t q = static_cast<std::int32_t>(uniform01(g) * n) + 1 - offset;
    if (q > 0) {
      ++*kept;
      dest[*kept] = source[q];
    } else {
      ++*excluded;
    }
  }
  sort(static_cast<std::uint32_t>(*kept), dest);
}

void resample_peaks_offset(std::int32_t n, std::int32_t offset, dvec source, dvec dest,
                           std::int32_t* excluded, std::int32_t* kept,
                           std::int32_t* state) {
  on_word(state, [&](generator& g) {
    resample_peaks_offset(n, offset, source, dest, excluded, kept, g);
  });
}

}  // namespace peakrisk
