// The uniform generator: Park and Miller's minimal standard multiplicative
// congruential recurrence s <- 16807 s mod (2^31 - 1) (period 2^31 - 2,
// computed exactly from one 64-bit product), behind a 32-slot
// Bays-Durham shuffle table that breaks up its serial correlation. A table
// value v gives v / (2^31 - 1), a resolution of 4.7e-10, capped at 0.99999988.
//
// Each draw steps the state word once. A state of zero or below on entry, or
// any state while no table exists yet, orders a (re)initialisation: the table
// is rebuilt from the magnitude of a negative state, from 1 otherwise. The
// modulus itself as a state steps to 0, which then enters the table and makes
// the next draw re-initialise.
//
// Two forms. A generator value holds the whole stream and the functions that
// take one touch nothing else: separate values may be drawn from on separate
// threads at once. The state-word forms (std::int32_t* state) draw from one
// process-wide generator whose state word is the caller's, copied in and out
// around each call: the table, the word that selects the next slot and the
// normal deviates' cache are shared by every caller, whichever word it passes,
// so interleaved words change each other's outputs (not each other's states).
// They are not re-entrant: one thread at a time.
#pragma once

#include <cstdint>
#include <ctime>

#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// Everything a stream of draws depends on: the state word, the shuffle table,
// the last output (0: no table yet) and the normal deviates' cached second deviate.
struct generator {
  std::int32_t state = 0;
  std::int32_t table[32] = {};
  std::int32_t last_output = 0;
  bool has_deviate = false;
  double deviate = 0.0;
};

// The extreme values of uniform01: the table value 1 times the output scale
// 1/(2^31 - 1), and the cap.
inline constexpr double uniform01_smallest = 1.0 / 2147483647.0;  // 4.656612875245797e-10
inline constexpr double uniform01_largest = 0.99999988;

// The table holds states of the recurrence, 1..largest_table_value, whatever
// the seed (the modulus as a state word aside, see above).
inline constexpr std::int32_t largest_table_value = 2147483646;

// The deviate of table value v: v / (2^31 - 1) as one product, capped.
inline double uniform01_of(std::int32_t v) {
  const double r = uniform01_smallest * v;
  return r > uniform01_largest ? uniform01_largest : r;
}

// A deviate in [uniform01_smallest, uniform01_largest]: never 0, never 1. The
// 257 table values from 2147483390 up all give the cap 0.99999988.
double uniform01(generator& g);

// The table values behind a run of uniform01 calls: draws, in the order
// uniform01 does, until count of the values handed out lie in [lo, hi]
// (1 <= lo <= hi <= largest_table_value), and stores those in
// dest[1..count]. The generator is left exactly as that many uniform01 calls
// leave it. It returns only when count values are found. Every state enters
// the table once per period of the recurrence (2^31 - 2 draws) and each slot
// is chosen again within one period, so every table value is handed out
// within two periods: a range that holds a table value yields one in fewer
// than 2^32 draws.
void draw_table_values(std::int32_t lo, std::int32_t hi, std::int32_t count, ivec dest,
                       generator& g);

// The generator a run starts from when the clock reads t, a fresh value
// every call, whatever was drawn before.
//  - t from 1 to 2^31 - 1 (up to 2038-01-19 03:14:07 UTC): exactly what
//    seed_from_time(t) leaves in a fresh process (the table built from t,
//    then the state word replaced by the seed), the run t has always given.
//  - Any other t from -2^60 to 2^60 (0, negative values, clock values from
//    2038 on): t = r + k (2^31 - 2) with r in 1..2^31 - 2, so that k is not
//    0; the generator starts as for r, its state word is moved
//    k * seed_lap_steps steps along the recurrence (multiplied by 16807 to
//    that power, mod 2^31 - 1), and seed_rule_draws draws are made and
//    discarded.
// Those values used to fall onto the run of 1 or alias one of the range.
// Now lap k moves the word by k times 0.618 of the period, to another place
// for every lap of the covered range, and the discarded draws replace r's
// table with values of the moved word's own stream (each slot is left over
// with a chance below 1e-14). Beyond -2^60..2^60, k counts modulo 2^31 - 2.
generator seeded_generator(std::int64_t t);

inline constexpr std::int64_t last_classic_seed = 2147483647;  // 2^31 - 1
inline constexpr std::int64_t seed_time_limit = std::int64_t{1} << 60;
inline constexpr std::int64_t seed_lap = 2147483646;        // 2^31 - 2, the period
inline constexpr std::int64_t seed_lap_steps = 1327217887;  // 0.618 of it, prime to it
inline constexpr std::int32_t seed_rule_draws = 1024;

// t as the rule splits it: r, and k = 0 for t in 1..2^31 - 1 (r = t there).
struct seed_split {
  std::int32_t r = 0;
  std::int64_t k = 0;
};
seed_split split_seed_time(std::int64_t t);

// The recurrence over many draws at once, for a search along the stream of
// state words: n draws (while nothing re-initialises) multiply the word by
// draws_factor(n) = 16807^n mod (2^31 - 1); a negative n steps backwards.
std::uint32_t draws_factor(std::int64_t n);

// s times factor mod 2^31 - 1, exactly, for s and factor in 0..2^31 - 1: the
// 64-bit product reduced with 2^31 = 1 (mod 2^31 - 1), whose low 31 bits plus
// its high bits lie below twice the modulus, so that one conditional
// subtraction finishes. For s and factor in 1..2^31 - 2 the result stays
// there.
constexpr std::int32_t moved_state(std::int32_t s, std::uint32_t factor) {
  const std::uint64_t p =
      static_cast<std::uint64_t>(factor) * static_cast<std::uint32_t>(s);
  std::uint32_t r =
      static_cast<std::uint32_t>(p & 0x7fffffffu) + static_cast<std::uint32_t>(p >> 31);
  if (r >= 2147483647u) r -= 2147483647u;
  return static_cast<std::int32_t>(r);
}

// The state-word forms, on the process-wide generator (not re-entrant).
double uniform01(std::int32_t* state);
void draw_table_values(std::int32_t lo, std::int32_t hi, std::int32_t count, ivec dest,
                       std::int32_t* state);

// The run's seed, from the calendar clock's reading t: one draw u of the
// process-wide generator with the low 32 bits of -t as the local state word
// (which rebuilds the table unless that word is positive and a table exists),
// and trunc(u * 2147483647.0) + 1, a value in 2..2147483390 (1 where the
// word is -(2^31 - 1), which builds a table of zeros).
std::int32_t seed_from_clock();

// seed_from_clock with the clock reading replaced by t, so that a run can be
// repeated.
std::int32_t seed_from_time(std::int64_t t);

}  // namespace peakrisk
