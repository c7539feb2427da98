// The array forms' blocks in four lanes of AVX2 (exp_log_wide.hpp). The
// build compiles this file alone with AVX2 (never with fused multiply-add),
// and only a processor that has it calls here.
#include "peakrisk/numeric/internal/exp_log_wide.hpp"

#if defined(PEAKRISK_WIDE_LANES)

#include "peakrisk/numeric/internal/exp_log_core.hpp"
#include "peakrisk/numeric/internal/exp_log_rows_avx2.hpp"
#include "peakrisk/numeric/internal/lanes_avx2.hpp"

namespace peakrisk {

// The exponential and the logarithm in two registers side by side (their
// twin measured faster); log10's short path in one (its twin measured
// slower, its table rows filling the sixteen registers).
std::int32_t exps_avx2(std::int32_t first, std::int32_t count, dvec x, dvec y) {
  return exps_in_blocks<v4>(exps_in_blocks<twin<v4>>(first, count, x, y), count, x, y);
}

std::int32_t logs_avx2(std::int32_t first, std::int32_t count, dvec x, dvec y) {
  return logs_in_blocks<v4>(logs_in_blocks<twin<v4>>(first, count, x, y), count, x, y);
}

std::int32_t log10s_avx2(std::int32_t first, std::int32_t count, dvec x, dvec y) {
  return log10s_in_blocks<v4>(first, count, x, y);
}

}  // namespace peakrisk

#endif
