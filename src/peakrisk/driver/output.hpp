// Checked output files: a file that cannot be written completely ends the run
// instead of letting it report success.
#pragma once

#include <cstdio>
#include <string>

namespace peakrisk {

// Flushes out; a write or flush error ends the run through fatal_error with
// "could not write the <what> <name>".
void check_written(std::FILE* out, const char* what, const std::string& name);

// check_written, then closes out, a failed close ending the run the same way.
void close_checked(std::FILE* out, const char* what, const std::string& name);

}  // namespace peakrisk
