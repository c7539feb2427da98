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
// "..."), with quotes and backslashes preceded by a backslash, control
// bytes escaped as above, and the characters that print as nothing (a
// zero-width space, a direction mark, a soft hyphen, a C1 control) as
// \uXXXX, so that "intercept\u200B" does not read as "intercept".
std::string quoted(std::string_view word);

// Which way a number is rounded to the digits shown: to the nearest, or
// for an end of an interval outward (its lower end down, its upper end
// up), so that the interval printed holds the interval computed.
enum class rounding { nearest, down, up };

// A finite x with `digits` decimals (fixed) or `digits` digits after the
// point of the exponent form (as conversion_chars writes it), rounded the
// given way. A text that reads back as exactly x counts as x: 0.1 rounded
// up with two decimals is "0.10". Not finite: shortest_text.
std::string rounded_text(double x, int digits, bool fixed, rounding way);

// A share in [0, 1] as a percentage without the sign, as every text shows
// one: whole numbers from 10 %, one decimal from 1 %, two significant digits
// below ("12", "3.4", "0.052"); above 99.5 % as many decimals as keep it below
// 100 ("99.6", "99.96"), so that only a share of exactly 1 reads "100". The
// decimals are those of the rounded value: 0.99996 % reads "1.0", 9.97 %
// reads "10".
std::string percent_text(double share, rounding way = rounding::nearest);

}  // namespace peakrisk
