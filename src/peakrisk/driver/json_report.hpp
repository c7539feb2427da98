// The JSON results: everything the HTML report shows, as one JSON object.
//
// Its members, in this order: program, version, record (the input, the
// probit line, the seed and the command that repeats the run), quantile_rule,
// summary, table (the report's 39 x 6 cells with their intervals and flags),
// percentile_file (its 999 lines), cdf_family, dose_risk, importance,
// convergence, ratios, and last session: the command line and the times,
// the only members that differ between runs of the same seed and input
// (and so the only ones a comparison of two runs must leave out).
//
// Numbers are written in their shortest exact form; a number that is not
// defined (a ratio over a zero) is null.
#pragma once

#include <cstdio>

#include "peakrisk/driver/findings.hpp"
#include "peakrisk/driver/run_record.hpp"
#include "peakrisk/driver/run_state.hpp"

namespace peakrisk {

void write_json_report(std::FILE* out, const run_state_t& state,
                       const run_invocation& invocation, const run_findings& f);

}  // namespace peakrisk
