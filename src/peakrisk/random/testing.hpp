// Test hooks: put the model's module-level state back to what it is at process
// start, so that each test sees a fresh generator and an empty normal cache.
// The system itself never calls these.
#pragma once

namespace peakrisk::testing {

// No shuffle table (every slot 0, last_output 0): the next draw initialises.
void reset_uniform_state();

// No cached normal deviate.
void reset_normal_cache();

inline void reset_model_state() {
  reset_uniform_state();
  reset_normal_cache();
}

}  // namespace peakrisk::testing
