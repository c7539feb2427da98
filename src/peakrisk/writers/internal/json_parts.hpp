// The JSON results' shared members, for the files that write them.
#pragma once

#include <nlohmann/json.hpp>

#include "peakrisk/run/decision.hpp"

namespace peakrisk {

using json = nlohmann::ordered_json;

// The decision member: the statistic's spread, its 95th percentile over
// the realizations, each target's share above with the simulation's
// precision, numbers and words, and the scale of the peaks.
json decision_json(const decision_answer& a, double scale);

}  // namespace peakrisk
