// The HTML report: one self-contained page that needs no script and no other
// file, its charts inline SVG drawn here (svg.hpp), its styles inline; it
// reads the same on screen, printed or saved as PDF. It is also well-formed
// XML, so that an XML parser can check it.
//
// Its sections: a summary in sentences; the record of the run (the input,
// the probit line, counts, version, seed and the command that repeats the
// run, and, between the comments <!-- session --> and <!-- /session -->,
// the command line and the times, the only parts that differ between runs
// of one seed and input); the family of CDFs; the dose-risk curve with its
// uncertainty; the uncertainty importance; convergence and the precision of
// the table's cells; the variability/uncertainty ratios.
#pragma once

#include <cstdio>

#include "peakrisk/driver/findings.hpp"
#include "peakrisk/driver/run_record.hpp"
#include "peakrisk/driver/run_state.hpp"

namespace peakrisk {

void write_html_report(std::FILE* out, const run_state_t& state,
                       const run_invocation& invocation, const run_findings& f);

}  // namespace peakrisk
