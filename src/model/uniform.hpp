// The uniform generator: minimal standard multiplicative congruential
// recurrence (multiplier 16807, modulus 2^31 - 1) behind a 32-slot
// Bays-Durham shuffle table, scaled into (0, 1) with a cap just below 1.
//
// The caller owns the state word and passes it by address to every draw; the
// shuffle table and the word that selects the next slot are module-level and
// shared by every caller, whichever word it passes. A state of zero or below
// on entry orders a (re)initialisation of the table.
#pragma once

#include <cstdint>
#include <ctime>

namespace peakrisk {

// A deviate in [4.656612875245797e-10, 0.99999988]: never 0, never 1.
double uniform01(std::int32_t* state);

// The run's seed, from the calendar clock: rebuilds the shuffle table from
// the clock reading and returns trunc(u * 2147483647.0) + 1 of one draw, a
// value in 2..2147483390.
std::int32_t seed_from_clock();

// seed_from_clock with the clock reading replaced by t, so that a run can be
// repeated.
std::int32_t seed_from_time(std::time_t t);

}  // namespace peakrisk
