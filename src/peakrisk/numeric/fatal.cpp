/*
 * Reports a failure on a standard stream and ends the process; only fatal_error consults the
 * shared epilogue slot, the other two exits bypass it.
 */
#include "peakrisk/numeric/fatal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace peakrisk {

namespace {

// Atomic, so that when several threads fail at once a single one takes the function.
std::atomic<fatal_epilogue> epilogue{nullptr};

}  // namespace

void set_fatal_epilogue(fatal_epilogue f) {
  epilogue.store(f);
}

void fatal_error(const char* message) {
  std::fputs(fatal_heading, stderr);
  std::fprintf(stderr, "%s\n", message);
  // Taken, not read: a failure inside the epilogue must not run it again.
  if (const fatal_epilogue f = epilogue.exchange(nullptr)) f();
  std::fputs(fatal_farewell, stderr);
  std::exit(1);
}

void fatal_error_alt(const char* message) {
  std::fprintf(stderr, "\n\nBig brother is watching.....");
  std::fprintf(stderr, "\n%s", message);
  std::fprintf(stderr, "\nExiting to system...bye bye");
  std::exit(1);
}

void quit_with_message(const char* message) {
  std::fprintf(stdout, "\n %s ", message);
  std::exit(1);
}

}  // namespace peakrisk
