// The JSON results of an earlier run (--json), read back for a comparison
// of runs: what run/results.hpp's compared_run holds.
//
// Only peakrisk's own results are read: a text that is not JSON, that does
// not name peakrisk as its program with a version (the members "program"
// and "version", which the writer puts first), or that lacks a member the
// comparison needs is refused, with its name.
#pragma once

#include <string>

#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/results.hpp"

namespace peakrisk {

// The run of the JSON results `text`, named `name` (its file's name) in
// the comparison and in a refusal: "NAME is not the JSON results of a
// peakrisk run: ...".
outcome<compared_run> read_results(const std::string& text, const std::string& name);

}  // namespace peakrisk
