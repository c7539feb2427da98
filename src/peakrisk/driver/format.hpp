// Exponent-form fields of the output files.
//
// Every exponent-form field of the files is written with the letter e, a sign
// and at least three exponent digits (1000 in "%12.6le" is 1.000000e+003),
// whatever the platform's own formatted writing gives, so the files are the
// same on every machine. A positive finite value is therefore one character
// wider than the nominal width and never padded; shorter results (inf, nan)
// are padded with blanks on the left to the width, as printf pads.
#pragma once

#include <cstdio>
#include <string>

namespace peakrisk {

// x as "%<width>.<precision>le" with at least three exponent digits.
std::string format_exponent(double x, int width, int precision);

// Writes format_exponent(x, width, precision) to out.
void write_exponent(std::FILE* out, double x, int width, int precision);

}  // namespace peakrisk
