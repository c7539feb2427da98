// The fields of the output files and of the console, and the number texts
// of the further outputs: one formatter per kind of field, each appending
// to the text being made.
//
// Every exponent-form field of the files is written with the letter e, a sign
// and at least three exponent digits (1000 in "%12.6le" is 1.000000e+003),
// whatever the platform's own formatted writing gives, so the files are the
// same on every machine. A positive finite value is therefore one character
// wider than the nominal width and never padded; shorter results (inf, nan)
// are padded with blanks on the left to the width, as printf pads.
#pragma once

#include <string>

#include "peakrisk/numeric/number_text.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

// x as "%<width>.<precision>le" with at least three exponent digits.
std::string format_exponent(double x, int width, int precision);

// Appends format_exponent(x, width, precision) to text.
void append_exponent(std::string& text, double x, int width, int precision);

// Appends x as "%<width>.<decimals>lf" would write it.
void append_fixed(std::string& text, double x, int width, int decimals);

// Appends what printf would write for the format and arguments, in the "C"
// locale (the fields of the console echo and of the report that carry no
// exponent: "%9.3lf", "%5ld", "%s").
[[gnu::format(printf, 2, 3)]] void append_printf(std::string& text, const char* format,
                                                 ...);

// The further outputs write numbers in the conversions of
// numeric/number_text.hpp (shortest_text, shortest_exponent_text among
// them), which no locale changes. A NaN is "nan", an infinity "inf".

// Each number text below is rounded to the nearest by default; an end of an
// interval is rounded outward (rounding::down for its lower end,
// rounding::up for its upper end, run/text.hpp), and its digits are those
// of the value rounded: 9.96e-3 up with 2 digits is "1.0e-2".

// x with `significant` digits in exponent form, the exponent without a plus
// sign or leading zeros: 0.0704 with 2 digits is "7.0e-2".
std::string scientific_text(double x, int significant, rounding way = rounding::nearest);

// x with `decimals` digits after the point ("12.5").
std::string fixed_text(double x, int decimals, rounding way = rounding::nearest);

// An interval of risks, each end with `significant` digits rounded
// outward: "7.3e-3 to 1.6e-1" (`between` is what stands between them).
std::string risk_interval_text(double lower, double upper, int significant,
                               const char* between = " to ");

// An interval of shares as percentages (run/text.hpp's percent_text), its
// ends rounded outward: "94 to 97" (the caller adds the sign).
std::string percent_interval_text(double lower, double upper,
                                  const char* between = " to ");

}  // namespace peakrisk
