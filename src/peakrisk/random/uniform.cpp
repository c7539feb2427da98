#include "peakrisk/random/uniform.hpp"

#include <limits>

#include "peakrisk/random/internal/testing.hpp"
#include "peakrisk/random/internal/word_generator.hpp"

namespace peakrisk {

namespace {

constexpr std::uint32_t multiplier = 16807;
constexpr std::int32_t modulus = 2147483647;
constexpr std::int32_t table_size = 32;
constexpr std::int32_t warm_up_steps = 8;
// 1 + (modulus - 1) / table_size is 2^26 exactly, so the slot of a value
// (always non-negative) is its top five bits.
constexpr int slot_shift = 26;

static_assert(sizeof(generator::table) / sizeof(generator::table[0]) == table_size);

generator shared;  // the state-word forms' generator

// s <- a * s mod modulus, exactly (moved_state); for the multiplier this
// gives the values of the classic overflow-free decomposition (quotient
// 127773, remainder 2836) at the cost of one multiplication. For s in
// 1..modulus-1 the result stays there; s = modulus gives 0.
constexpr std::int32_t step_by(std::uint32_t a, std::int32_t s) {
  return moved_state(s, a);
}

constexpr std::int32_t step(std::int32_t s) {
  return step_by(multiplier, s);
}

void initialise(generator& g) {
  // The negation in 64 bits: the most negative word, whose negation does not
  // fit, starts from 1 like zero and the positive words.
  const std::int64_t negated = -static_cast<std::int64_t>(g.state);
  std::int32_t s = (negated >= 1 && negated <= std::numeric_limits<std::int32_t>::max())
                       ? static_cast<std::int32_t>(negated)
                       : 1;
  for (std::int32_t j = table_size + warm_up_steps - 1; j >= 0; --j) {
    s = step(s);
    if (j < table_size) g.table[j] = s;
  }
  g.state = s;
  g.last_output = g.table[0];
}

// One draw: the table value it hands out.
inline std::int32_t next_value(generator& g) {
  if (g.state <= 0 || g.last_output == 0) initialise(g);
  g.state = step(g.state);
  const std::int32_t slot = g.last_output >> slot_shift;
  g.last_output = g.table[slot];
  g.table[slot] = g.state;
  return g.last_output;
}

bool is_state(std::int32_t s) {
  return s >= 1 && s < modulus;
}

// The run of draws of draw_table_values when nothing can re-initialise: the
// word and every value in the table are states of the recurrence, which
// steps them only to states. Two changes of form, no change of value, take
// all but one load off the serial chain from one draw to the next:
//  - the states are stepped ahead in four lanes by 16807^4 mod modulus, lane
//    l holding the state of draw i + l, so that the recurrence's own chain of
//    multiplications runs beside the table instead of before it;
//  - each entry of a private copy of the table keeps, beside its value v, the
//    address of the entry that v selects when it comes out (slot v >> 26),
//    so that reaching the next draw's entry is one dependent load.
struct entry {
  entry* next;
  std::uint32_t value;
};

constexpr std::uint32_t multiplier_4 =
    static_cast<std::uint32_t>(step(step(step(step(1)))));  // 16807^4 mod modulus

void draw_from_states(std::int32_t lo, std::int32_t hi, std::int32_t count, ivec dest,
                      generator& g) {
  entry table[table_size];
  for (std::int32_t i = 0; i < table_size; ++i) {
    const auto v = static_cast<std::uint32_t>(g.table[i]);
    table[i] = {&table[v >> slot_shift], v};
  }
  entry* here = &table[static_cast<std::uint32_t>(g.last_output) >> slot_shift];
  std::int32_t* const out = &dest[1];
  const auto first = static_cast<std::uint32_t>(lo);
  const auto span = static_cast<std::uint32_t>(hi - lo);
  std::int32_t found = 0;
  std::uint32_t value = 0;
  std::uint32_t last_state = 0;
  // One draw, which puts the lane's state into the slot it reads and then
  // steps the lane four draws ahead; true once the count-th value is found,
  // so that the run stops exactly there.
  auto draw = [&](std::uint32_t& lane) {
    value = here->value;
    entry* const refill = here;
    here = here->next;
    refill->value = lane;
    refill->next = &table[lane >> slot_shift];
    out[found] = static_cast<std::int32_t>(value);
    found += value - first <= span;
    if (found == count) {
      last_state = lane;
      return true;
    }
    lane = static_cast<std::uint32_t>(
        step_by(multiplier_4, static_cast<std::int32_t>(lane)));
    return false;
  };
  std::int32_t s = g.state;
  std::uint32_t lanes[4];
  for (std::uint32_t& lane : lanes) lane = static_cast<std::uint32_t>(s = step(s));
  std::uint32_t s0 = lanes[0], s1 = lanes[1], s2 = lanes[2], s3 = lanes[3];
  while (!(draw(s0) || draw(s1) || draw(s2) || draw(s3))) {
  }
  for (std::int32_t i = 0; i < table_size; ++i)
    g.table[i] = static_cast<std::int32_t>(table[i].value);
  g.last_output = static_cast<std::int32_t>(value);
  g.state = static_cast<std::int32_t>(last_state);
}

// The local state word of clock reading t: -t modulo 2^64, then its low 32
// bits as a signed word, defined for every t.
std::int32_t word_of_time(std::int64_t t) {
  const std::uint64_t negated = std::uint64_t{0} - static_cast<std::uint64_t>(t);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(negated));
}

std::int32_t seed_of_draw(double u) {
  return static_cast<std::int32_t>(u * 2147483647.0) + 1;
}

}  // namespace

double uniform01(generator& g) {
  return uniform01_of(next_value(g));
}

void draw_table_values(std::int32_t lo, std::int32_t hi, std::int32_t count, ivec dest,
                       generator& g) {
  if (count <= 0) return;
  bool only_states = is_state(g.state) && is_state(g.last_output);
  for (const std::int32_t v : g.table) only_states = only_states && is_state(v);
  if (only_states) {
    draw_from_states(lo, hi, count, dest, g);
    return;
  }
  for (std::int32_t found = 0; found < count;) {
    const std::int32_t v = next_value(g);
    if (v >= lo && v <= hi) dest[++found] = v;
  }
}

seed_split split_seed_time(std::int64_t t) {
  if (t >= 1 && t <= last_classic_seed) return {static_cast<std::int32_t>(t), 0};
  // t - 1 = k (2^31 - 2) + (r - 1), in 128 bits so that every t is defined.
  const __int128 shifted = static_cast<__int128>(t) - 1;
  __int128 k = shifted / seed_lap, rest = shifted % seed_lap;
  if (rest < 0) {
    rest += seed_lap;
    --k;
  }
  return {static_cast<std::int32_t>(rest + 1), static_cast<std::int64_t>(k)};
}

std::uint32_t draws_factor(std::int64_t n) {
  std::int64_t steps = n % seed_lap;
  if (steps < 0) steps += seed_lap;
  std::uint32_t factor = 1, power = multiplier;
  for (auto left = static_cast<std::uint64_t>(steps); left != 0; left >>= 1) {
    if (left & 1)
      factor =
          static_cast<std::uint32_t>(step_by(power, static_cast<std::int32_t>(factor)));
    power = static_cast<std::uint32_t>(step_by(power, static_cast<std::int32_t>(power)));
  }
  return factor;
}

namespace {

// The steps that lap k moves the word, reduced to one period.
std::int64_t lap_steps(std::int64_t k) {
  std::int64_t laps = k % seed_lap;
  if (laps < 0) laps += seed_lap;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(laps) *
                                   static_cast<std::uint64_t>(seed_lap_steps) %
                                   static_cast<std::uint64_t>(seed_lap));
}

// The generator as the clock value r in 1..2^31 - 1 seeds it.
generator classic_generator(std::int32_t r) {
  generator g;
  g.state = word_of_time(r);
  g.state = seed_of_draw(uniform01(g));
  return g;
}

}  // namespace

generator seeded_generator(std::int64_t t) {
  const seed_split at = split_seed_time(t);
  generator g = classic_generator(at.r);
  if (at.k == 0) return g;
  g.state = moved_state(g.state, draws_factor(lap_steps(at.k)));
  for (std::int32_t i = 0; i < seed_rule_draws; ++i) next_value(g);
  return g;
}

generator& word_generator() {
  return shared;
}

double uniform01(std::int32_t* state) {
  return on_word(state, [](generator& g) { return uniform01(g); });
}

void draw_table_values(std::int32_t lo, std::int32_t hi, std::int32_t count, ivec dest,
                       std::int32_t* state) {
  on_word(state, [&](generator& g) { draw_table_values(lo, hi, count, dest, g); });
}

std::int32_t seed_from_time(std::int64_t t) {
  std::int32_t s = word_of_time(t);
  return seed_of_draw(uniform01(&s));
}

std::int32_t seed_from_clock() {
  return seed_from_time(std::time(nullptr));
}

namespace testing {

void reset_uniform_state() {
  for (std::int32_t& slot : shared.table) slot = 0;
  shared.last_output = 0;
}

}  // namespace testing

}  // namespace peakrisk
