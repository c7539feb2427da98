/*
 * Writes the driver's messages through buffered standard output, which the pause flushes itself
 * and quitting leaves to std::exit.
 */
#include "peakrisk/program/console.hpp"

#include <cstdio>
#include <cstdlib>

#include "peakrisk/writers/echo.hpp"

namespace peakrisk {

void show_message(const char* text) {
  std::fputs(console_message(text).c_str(), stdout);
}

void pause_for_return(const char* prompt) {
  show_message(prompt);
  std::fflush(stdout);  // the prompt must be visible before the program waits
  // At end of input getchar returns EOF, so the pause ends at once.
  std::getchar();
}

void quit_with_messages(const char* first, const char* second) {
  std::printf("\n %s %s", first, second);
  std::exit(1);
}

void skip_lines(std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) std::printf("\n");
}

}  // namespace peakrisk
