// The recorded cases of tests/data/golden: the bundled example with other
// seeds, counts and intervals, and the outputs recorded for each.
#pragma once

#include <string>
#include <vector>

namespace peakrisk_test {

struct golden_case {
  std::string name, seed, batch, outer, inner, lo, hi;
};

// The cases of cases.txt, in order.
std::vector<golden_case> golden_cases();

// The case's input file, as make_golden.sh writes it: the bundled example
// with the output names case.dr, case.pct and case.rpt, the case's counts
// and interval.
std::string case_input(const golden_case& c);

// A recorded output of the case: "out" (the console), "err" (standard
// error), "dr", "pct" or "rpt" (the report from its seed line on).
std::string recorded(const golden_case& c, const std::string& kind);

// Expects every byte of a run of the case as recorded: its console and
// standard error as given, and the three files it wrote in dir. `how`
// names the run in a failure.
class scratch_dir;
void expect_as_recorded(const golden_case& c, const scratch_dir& dir,
                        const std::string& out, const std::string& err,
                        const std::string& how);

}  // namespace peakrisk_test
