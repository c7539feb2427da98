/*
 * Measures how far a run moved the random stream, by replaying the recurrence on the state word or
 * by drawing one more normal deviate.
 */
#include "distributions/stream.hpp"

#include "peakrisk/random/internal/testing.hpp"
#include "peakrisk/random/normal.hpp"

namespace peakrisk_test {

int lehmer_steps(std::int32_t before, std::int32_t after, int limit) {
  std::int64_t s = before;
  for (int k = 0; k <= limit; ++k) {
    if (s == after) return k;
    // An int32 start value times 16807 fits in 64 bits.
    s = s * 16807 % 2147483647;
  }
  return -1;
}

stream_position position_after(std::int32_t seed,
                               const std::function<void(std::int32_t*)>& run) {
  peakrisk::testing::reset_model_state();
  std::int32_t state = seed;
  run(&state);
  stream_position at{state, 0.0};
  at.next_deviate = peakrisk::normal_deviate(&state);
  return at;
}

}  // namespace peakrisk_test
