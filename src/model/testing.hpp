// Test hooks: put the model's module-level state back to what it is at process
// start, so that each test sees a fresh generator. The system itself never
// calls these.
#pragma once

namespace peakrisk::testing {

// No shuffle table (every slot 0, last_output 0): the next draw initialises.
void reset_uniform_state();

inline void reset_model_state() { reset_uniform_state(); }

}  // namespace peakrisk::testing
