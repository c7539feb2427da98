/*
 * Ends the run through fatal_error when an output stream reports a failed write, flush or close.
 */
#include "peakrisk/driver/output.hpp"

#include "peakrisk/numeric/fatal.hpp"

namespace peakrisk {

namespace {

[[noreturn]] void write_failure(const char* what, const std::string& name) {
  fatal_error(std::string("could not write the ") + what + " " + name);
}

}  // namespace

void check_written(std::FILE* out, const char* what, const std::string& name) {
  // The flush comes first so that errors in still buffered data show; ferror adds those of earlier
  // writes.
  if (std::fflush(out) != 0 || std::ferror(out) != 0) write_failure(what, name);
}

void close_checked(std::FILE* out, const char* what, const std::string& name) {
  check_written(out, what, name);
  if (std::fclose(out) != 0) write_failure(what, name);
}

}  // namespace peakrisk
