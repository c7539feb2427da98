// Accepted concentrations: draws from the peak distribution, rejected and
// drawn again until one falls in the allowed interval [lo, hi] (both bounds
// inclusive; a value that does not compare is rejected).
//
// An interval that cannot be reached would make the rejection loop endless,
// so it is caught in two ways that never change the draws of a reachable one:
//  - check_reachable compares the interval with the range of the quantile
//    function over the generator's extreme deviates (the quantile is
//    non-decreasing in u, so every drawn concentration lies in that range);
//  - draw_accepted counts consecutive rejections. Every generated state enters
//    the shuffle table once per period of the recurrence (2^31 - 2 draws), and
//    each slot of the table is chosen again within one period, so every state
//    is handed out within two periods, fewer than 2^32 draws. 2^33 rejections
//    in a row therefore prove that no deviate the generator can give is
//    accepted (an interval inside the range but narrower than the gap between
//    two neighbouring concentrations).
#pragma once

#include <cstdint>
#include <string>

#include "peakrisk/driver/run_state.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

inline constexpr std::uint64_t max_consecutive_rejections = std::uint64_t{1} << 33;

// Ends the run when no concentration that x and scale can give lies in
// [lo, hi]. `realization` is 0 for the record itself, else the resample's
// realization number (for the message).
void check_reachable(std::int32_t n, std::int32_t k, dvec x, double scale, double lo,
                     double hi, std::int32_t realization);

[[noreturn]] void report_unreachable(double lo, double hi, std::int32_t realization);

// Draws beyond which a run is long enough to say so before it starts.
inline constexpr double long_run_draws = 1e10;

// The note for a run whose expected number of draws, at the acceptance of
// the record itself, exceeds long_run_draws; empty otherwise.
std::string long_run_note(const run_setup& setup);

inline double draw_accepted(std::int32_t n, std::int32_t k, dvec x, double scale,
                            double lo, double hi, std::int32_t realization,
                            std::int32_t* state) {
  std::uint64_t rejected = 0;
  for (;;) {
    const double c = peak_quantile(n, k, x, scale, uniform01(state));
    if (c >= lo && c <= hi) return c;
    if (++rejected == max_consecutive_rejections) report_unreachable(lo, hi, realization);
  }
}

}  // namespace peakrisk
