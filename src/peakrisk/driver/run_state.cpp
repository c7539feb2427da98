#include "peakrisk/driver/run_state.hpp"

namespace peakrisk {

run_state_t run_state;

}  // namespace peakrisk
