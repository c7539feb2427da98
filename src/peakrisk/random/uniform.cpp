#include "peakrisk/random/uniform.hpp"

#include <limits>

#include "peakrisk/random/testing.hpp"

namespace peakrisk {

namespace {

constexpr std::int32_t multiplier = 16807;
constexpr std::int32_t modulus = 2147483647;
constexpr std::int32_t table_size = 32;
constexpr std::int32_t warm_up_steps = 8;
constexpr std::int32_t slot_divisor = 67108864;      // 1 + (modulus - 1) / table_size
constexpr double output_scale = uniform01_smallest;  // 1 / modulus
constexpr double output_cap = uniform01_largest;

std::int32_t shuffle_table[table_size];
std::int32_t last_output = 0;  // 0: no table built yet

// s <- multiplier * s mod modulus, exactly. The 64-bit product is reduced
// with 2^31 = 1 (mod 2^31 - 1): its low 31 bits plus its high bits are below
// 2 * modulus, so one conditional subtraction finishes. This gives the values
// of the classic overflow-free decomposition (quotient 127773, remainder 2836)
// at the cost of one multiplication. For s in 1..modulus-1 the result stays
// there; s = modulus gives 0.
inline std::int32_t step(std::int32_t s) {
  const std::uint64_t p =
      static_cast<std::uint64_t>(multiplier) * static_cast<std::uint32_t>(s);
  std::uint32_t r =
      static_cast<std::uint32_t>(p & 0x7fffffffu) + static_cast<std::uint32_t>(p >> 31);
  if (r >= static_cast<std::uint32_t>(modulus)) r -= static_cast<std::uint32_t>(modulus);
  return static_cast<std::int32_t>(r);
}

void initialise(std::int32_t* state) {
  // The negation in 64 bits: the most negative word, whose negation does not
  // fit, starts from 1 like zero and the positive words.
  const std::int64_t negated = -static_cast<std::int64_t>(*state);
  std::int32_t s = (negated >= 1 && negated <= std::numeric_limits<std::int32_t>::max())
                       ? static_cast<std::int32_t>(negated)
                       : 1;
  for (std::int32_t j = table_size + warm_up_steps - 1; j >= 0; --j) {
    s = step(s);
    if (j < table_size) shuffle_table[j] = s;
  }
  *state = s;
  last_output = shuffle_table[0];
}

}  // namespace

double uniform01(std::int32_t* state) {
  if (*state <= 0 || last_output == 0) initialise(state);
  *state = step(*state);
  const std::int32_t slot = last_output / slot_divisor;
  last_output = shuffle_table[slot];
  shuffle_table[slot] = *state;
  const double r = output_scale * last_output;
  return r > output_cap ? output_cap : r;
}

std::int32_t seed_from_time(std::time_t t) {
  // -t modulo 2^64, then its low 32 bits as a signed word: defined for every t.
  const std::uint64_t negated = std::uint64_t{0} - static_cast<std::uint64_t>(t);
  std::int32_t s = static_cast<std::int32_t>(static_cast<std::uint32_t>(negated));
  const double u = uniform01(&s);
  return static_cast<std::int32_t>(u * 2147483647.0) + 1;
}

std::int32_t seed_from_clock() {
  return seed_from_time(std::time(nullptr));
}

namespace testing {

void reset_uniform_state() {
  for (std::int32_t& slot : shuffle_table) slot = 0;
  last_output = 0;
}

}  // namespace testing

}  // namespace peakrisk
