#include "peakrisk/numeric/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace peakrisk {

void fatal_error(const char* message) {
  std::fprintf(stderr, "\n\nVorandel run-time error...\n");
  std::fprintf(stderr, "%s\n", message);
  std::fprintf(stderr, "...now exiting to system...\n");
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
