// The array forms' blocks in eight lanes of AVX-512 (exp_log_wide.hpp). The
// build compiles this file alone with AVX-512 F and DQ (never with fused
// multiply-add), and only a processor that has them calls here.
#include "peakrisk/numeric/internal/exp_log_wide.hpp"

#if defined(PEAKRISK_WIDE_LANES)

#include "peakrisk/numeric/internal/exp_log_core.hpp"
#include "peakrisk/numeric/internal/exp_log_rows_avx512.hpp"
#include "peakrisk/numeric/internal/lanes_avx512.hpp"

namespace peakrisk {

// The exponential and log10 in two registers side by side (twin<v8>,
// measured faster than one), then one for what is left; the logarithm in
// one (its twin measured slower: its table rows fill the registers).
std::int32_t exps_avx512(std::int32_t first, std::int32_t count, dvec x, dvec y) {
  return exps_in_blocks<v8>(exps_in_blocks<twin<v8>>(first, count, x, y), count, x, y);
}

std::int32_t logs_avx512(std::int32_t first, std::int32_t count, dvec x, dvec y) {
  return logs_in_blocks<v8>(first, count, x, y);
}

std::int32_t log10s_avx512(std::int32_t first, std::int32_t count, dvec x, dvec y) {
  return log10s_in_blocks<v8>(log10s_in_blocks<twin<v8>>(first, count, x, y), count, x,
                              y);
}

}  // namespace peakrisk

#endif
