// Test hooks: put the process-wide generator of the state-word forms back to
// what it is at process start, so that each test sees a fresh table and an
// empty normal cache. The system itself never calls these. Not installed.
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
