// The nominal dose-risk curve: 1000 accepted concentrations from the sorted
// record with its exponential tail, each turned into a risk by the input
// probit line unchanged, sorted by concentration and written to the dose-risk
// file.
#pragma once

#include <cstdint>

#include "peakrisk/driver/run_state.hpp"

namespace peakrisk {

inline constexpr std::int32_t n_nominal = 1000;

// Runs the pass on the seeded generator state and writes the dose-risk file
// ("dose, risk, probability" and 1000 lines "%12.6le %12.6le %9.6lf").
void run_nominal_pass(const run_state_t& state, std::int32_t* generator);

}  // namespace peakrisk
