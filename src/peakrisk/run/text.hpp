// Words and numbers as the messages and the console show them: whatever
// bytes a word holds, what reaches a terminal is printable, and a number is
// short and exact.
#pragma once

#include <string>
#include <string_view>

// Numbers: shortest_text, the shortest text that reads back as exactly x.
#include "peakrisk/numeric/number_text.hpp"

namespace peakrisk {

// The text with each control byte (below 0x20, and 0x7f) written as \xNN,
// so that a title or a name cannot move the cursor, recolour or retitle
// the terminal; every other byte as it is.
std::string escaped(std::string_view text);

// Whether the text holds a control byte.
bool has_control_byte(std::string_view text);

// A word as a message quotes it: in double quotes, cut at 40 bytes (then
// "..."), with quotes and backslashes preceded by a backslash and control
// bytes escaped as above.
std::string quoted(std::string_view word);

}  // namespace peakrisk
