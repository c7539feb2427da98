// Accepted concentrations: draws from the peak distribution, rejected and
// drawn again until one falls in the allowed interval [lo, hi] (both bounds
// inclusive; a value that does not compare is rejected).
//
// A draw's concentration is a non-decreasing function of the table value it
// hands out (model/acceptance.hpp), so the accepted draws are those whose
// table value lies in one exact range, found before drawing. The drawing
// thread then needs neither the quantile nor the test of the concentration,
// and the concentrations are made from the accepted table values later, by
// whichever thread finishes the realization.
//
// An interval that no draw can satisfy, whether it lies outside the range
// of the distribution or between two neighbouring concentrations, holds no
// table value: the run fails with "cannot be reached" before a draw is made,
// and the message says which of the two it is.
// A range that holds one is reached in fewer than 2^32 draws (see
// draw_table_values), so the loops need no count of rejections.
#pragma once

#include <cstdint>
#include <string>

#include "peakrisk/model/acceptance.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/setup.hpp"

namespace peakrisk {

// The table values that x[1..n] with its tail over k peaks and scale turn
// into concentrations in [lo, hi], or the failure when there are none.
// `realization` is 0 for the record itself, else the resample's
// realization number (for the message).
outcome<value_range> reachable_values(std::int32_t n, std::int32_t k, dvec x,
                                      double scale, double lo, double hi,
                                      std::int32_t realization);

// reachable_values of the set-up's own record and interval.
outcome<value_range> record_values(const run_setup& setup);

// Draws beyond which a run is long enough to say so before it starts.
inline constexpr double long_run_draws = 1e10;

// The note for a run whose expected number of draws, at the acceptance of
// the record itself (its accepted values), exceeds long_run_draws; empty
// otherwise.
std::string long_run_note(const run_setup& setup, value_range accepted);

}  // namespace peakrisk
