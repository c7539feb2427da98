// The nominal dose-risk curve: 1000 accepted concentrations from the sorted
// record with its exponential tail, each turned into a risk by the input
// probit line unchanged, sorted by concentration. A family run draws them
// from the record's own fit instead, through the truncated inversion
// (run/family_years.hpp), from the table values of accepted = the whole
// table.
#pragma once

#include <cstdint>

#include "peakrisk/model/acceptance.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/setup.hpp"

namespace peakrisk {

inline constexpr std::int32_t n_nominal = 1000;

// What the pass draws from the freshly seeded generator: the table values of
// its n_nominal accepted concentrations into values[1..n_nominal], leaving g
// as the pass leaves it. The search for the seed of an archived report
// replays exactly this.
void draw_nominal_values(value_range accepted, ivec values, generator& g);

// The curve, sorted by dose: doses[i] with its risk risks[i], i = 1..n_nominal.
struct nominal_curve {
  owned_dvector doses{1, n_nominal};
  owned_dvector risks{1, n_nominal};
};

// The pass over the set-up's record and line, `accepted` being its
// record_values.
nominal_curve nominal_pass(const run_setup& setup, value_range accepted, generator& g);

}  // namespace peakrisk
