// The counts above a bound in the lanes of AVX2 (count_above.hpp). The
// build compiles this file alone for them, and only a processor that has
// them calls here.
#include "peakrisk/numeric/internal/count_above.hpp"

#if defined(PEAKRISK_WIDE_LANES)

#include "peakrisk/numeric/internal/lanes_avx2.hpp"
#include "peakrisk/numeric/internal/twin.hpp"

namespace peakrisk {

// Two registers side by side, so that each chain of additions waits on
// itself half as often, then one for what is left.
std::int32_t count_above_avx2(std::int32_t first, std::int32_t count, const double* x,
                              double bound, std::int64_t* above) {
  return count_above_in_blocks<v4>(
      count_above_in_blocks<twin<v4>>(first, count, x, bound, above), count, x, bound,
      above);
}

}  // namespace peakrisk

#endif
