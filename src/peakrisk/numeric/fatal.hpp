// Fatal exits: how the library's classic entry points end the process on a
// failure, and how the program ends on one.
//
// The one-word entry points of the numeric and distribution libraries (the
// one-based array family, sort, moment, the variates and special functions)
// keep the behaviour their documentation gives: a bad argument or an array
// that cannot be had ends the process here, with no error code and no
// recovery. The run and every layer above it never take that way: their
// failures are values (run/failure.hpp), and only the top of the program
// (program/program.cpp, run_program) turns one into an exit. Each exit
// writes its fixed texts and the message, then ends the process through the
// normal exit path with status 1, so every open output stream is flushed
// and closed.
#pragma once

#include <string>

namespace peakrisk {

// Standard error: fatal_heading, the message and a line end, fatal_farewell.
[[noreturn]] void fatal_error(const char* message);

// The texts around the message of fatal_error, for a caller that reports a
// failure without ending the process and must give the same bytes.
inline constexpr const char* fatal_heading = "\n\nVorandel run-time error...\n";
inline constexpr const char* fatal_farewell = "...now exiting to system...\n";

// Standard error: "\n\nBig brother is watching.....", "\n" and the message,
// "\nExiting to system...bye bye" (no final line end).
[[noreturn]] void fatal_error_alt(const char* message);

// Standard output: "\n %s " with the message.
[[noreturn]] void quit_with_message(const char* message);

[[noreturn]] inline void fatal_error(const std::string& message) {
  fatal_error(message.c_str());
}

// A function that fatal_error calls after the message and before the
// farewell, so that a program can clean up what a failed run leaves behind
// and say so in lines of its own on standard error. It must not fail; null
// (the default) calls nothing. It runs at most once.
using fatal_epilogue = void (*)();
void set_fatal_epilogue(fatal_epilogue epilogue);

}  // namespace peakrisk
