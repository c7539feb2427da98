// Console routines of the driver: messages and the Return-key pause.
#pragma once

#include <cstdint>

namespace peakrisk {

// "\n %s " with the text, on standard output.
void show_message(const char* text);

// "\n %s " with the prompt, then reads and discards one character of standard
// input. One Return satisfies one pause; characters typed before it satisfy
// later pauses at once.
void pause_for_return(const char* prompt);

// "\n %s %s" with the two texts, then ends the program with status 1 by normal
// termination.
[[noreturn]] void quit_with_messages(const char* first, const char* second);

// n line breaks; nothing for n below 1.
void skip_lines(std::int32_t n);

}  // namespace peakrisk
