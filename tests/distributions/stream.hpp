// How many underlying values a call consumed, for the variate tests.
#pragma once

#include <cstdint>
#include <functional>

namespace peakrisk_test {

// The number of steps of the generator's recurrence s <- 16807 s mod
// (2^31 - 1) that lead from `before` to `after`, each uniform01 call being
// one step; -1 when more than `limit` would be needed.
int lehmer_steps(std::int32_t before, std::int32_t after, int limit = 100000);

// The generator's position after `run` from a fresh model state and the
// given seed: the state word and the next normal deviate (which also shows
// whether a cached deviate was left). Two runs that end at the same position
// consumed the same values.
struct stream_position {
  std::int32_t state;
  double next_deviate;
  bool operator==(const stream_position&) const = default;
};
stream_position position_after(std::int32_t seed,
                               const std::function<void(std::int32_t*)>& run);

}  // namespace peakrisk_test
