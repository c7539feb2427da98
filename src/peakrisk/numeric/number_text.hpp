// The characters of a double, the same on every machine: the C++ library's
// conversions where it has them, and where it has none (the libraries of
// some WebAssembly toolchains) the C library's printf and strtod, which give
// the same characters (PEAKRISK_PORTABLE_FORMAT forces that path, so that
// the tests prove it anywhere). The fields of the outputs
// (writers/format.hpp) and the site files' numbers are made from these.
#pragma once

#include <cstddef>
#include <string>

namespace peakrisk {

// A finite x as "%.*e" (or with fixed, "%.*f") writes it in the "C" locale,
// into buf: the length, or -1 when it does not fit in size - 1 bytes.
int conversion_chars(char* buf, std::size_t size, double x, int digits, bool fixed);

// The shortest text that reads back as exactly x: fixed or exponent form,
// whichever is shorter, fixed on a tie ("0.1", "2.5e-05", "1e+300"). A NaN
// is "nan", an infinity "inf".
std::string shortest_text(double x);

// The shortest text in exponent form that reads back as exactly x ("1e-04",
// "2.5e-03").
std::string shortest_exponent_text(double x);

}  // namespace peakrisk
