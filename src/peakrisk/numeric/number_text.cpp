#include "peakrisk/numeric/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

// The C++ library's floating-point conversions where it has them (its
// feature test macro); elsewhere (the libraries of some WebAssembly
// toolchains) the C library's printf and strtod, which give the same
// characters, more slowly. PEAKRISK_PORTABLE_FORMAT forces the second path,
// so that the tests prove it on any machine.
#if defined(__cpp_lib_to_chars) && !defined(PEAKRISK_PORTABLE_FORMAT)
#define PEAKRISK_LIBRARY_TO_CHARS 1
#else
#define PEAKRISK_LIBRARY_TO_CHARS 0
#endif

namespace peakrisk {

int conversion_chars(char* buf, std::size_t size, double x, int digits, bool fixed) {
#if PEAKRISK_LIBRARY_TO_CHARS
  const auto r = std::to_chars(
      buf, buf + size - 1, x,
      fixed ? std::chars_format::fixed : std::chars_format::scientific, digits);
  return r.ec == std::errc{} ? static_cast<int>(r.ptr - buf) : -1;
#else
  const int len = std::snprintf(buf, size, fixed ? "%.*f" : "%.*e", digits, x);
  return len >= 0 && static_cast<std::size_t>(len) < size ? len : -1;
#endif
}

namespace {

#if !PEAKRISK_LIBRARY_TO_CHARS
// The significant digits of |x| (finite, not zero) and the decimal exponent
// of the first.
struct decimal_digits {
  char digits[24];
  int count;
  int exponent;
};

// Whether the integer m times 10^q reads back as |x|.
bool reads_back(std::uint64_t m, int q, double x) {
  char text[48];
  std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(m), q);
  return std::strtod(text, nullptr) == std::fabs(x);
}

// A p-digit decimal that reads back as x, as m times 10^q (m may reach 10^p
// after a carry); false when there is none. The nearest, printf's rounding,
// unless x is a power of two, whose interval of reading back is wider above:
// then the decimal above may read back where the nearest does not.
bool digits_of_length(double x, int p, std::uint64_t* m, int* q) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*e", p - 1, std::fabs(x));
  std::uint64_t n = 0;
  const char* c = text;
  for (; *c != 'e'; ++c)
    if (*c != '.') n = n * 10 + static_cast<std::uint64_t>(*c - '0');
  const int e = std::atoi(c + 1) - (p - 1);
  for (const std::uint64_t candidate : {n, n + 1, n - 1})
    if (reads_back(candidate, e, x)) {
      *m = candidate;
      *q = e;
      return true;
    }
  return false;
}

// The fewest digits that read back as x and, of those, the nearest.
decimal_digits shortest_digits(double x) {
  // Reading back is monotone in the count (p digits and a zero are p + 1),
  // and 17 digits always read back.
  int lo = 1, hi = 17;
  std::uint64_t m = 0;
  int q = 0;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (digits_of_length(x, mid, &m, &q))
      hi = mid;
    else
      lo = mid + 1;
  }
  digits_of_length(x, lo, &m, &q);
  decimal_digits d;
  d.count = std::snprintf(d.digits, sizeof d.digits, "%llu",
                          static_cast<unsigned long long>(m));
  while (d.count > 1 && d.digits[d.count - 1] == '0') {  // after a carry
    d.digits[--d.count] = '\0';
    ++q;
  }
  d.exponent = q + d.count - 1;
  return d;
}
#endif

// The shortest text that reads back as x: fixed or exponent form, whichever
// is shorter, fixed on a tie, or with exponent_only the exponent form; an
// exponent of at least two digits.
int shortest_chars(char* buf, double x, bool exponent_only) {
#if PEAKRISK_LIBRARY_TO_CHARS
  const auto r = exponent_only
                     ? std::to_chars(buf, buf + 63, x, std::chars_format::scientific)
                     : std::to_chars(buf, buf + 63, x);
  return static_cast<int>(r.ptr - buf);
#else
  const char* sign = std::signbit(x) ? "-" : "";
  if (std::isnan(x)) return std::snprintf(buf, 64, "%snan", sign);
  if (std::isinf(x)) return std::snprintf(buf, 64, "%sinf", sign);
  if (x == 0) return std::snprintf(buf, 64, exponent_only ? "%s0e+00" : "%s0", sign);
  const decimal_digits d = shortest_digits(x);
  char exponent_form[48], fixed_form[400];
  std::snprintf(exponent_form, sizeof exponent_form, "%s%c%s%se%c%02d", sign, d.digits[0],
                d.count > 1 ? "." : "", d.digits + 1, d.exponent < 0 ? '-' : '+',
                std::abs(d.exponent));
  if (exponent_only) return std::snprintf(buf, 64, "%s", exponent_form);
  const int point = d.exponent + 1;  // digits before the point
  if (point <= 0)
    std::snprintf(fixed_form, sizeof fixed_form, "%s0.%s%s", sign,
                  std::string(static_cast<std::size_t>(-point), '0').c_str(), d.digits);
  else if (point >= d.count)  // an integer: of the texts this long, the exact one
    std::snprintf(fixed_form, sizeof fixed_form, "%.0f", x);
  else
    std::snprintf(fixed_form, sizeof fixed_form, "%s%.*s.%s", sign, point, d.digits,
                  d.digits + point);
  const char* best =
      std::strlen(fixed_form) <= std::strlen(exponent_form) ? fixed_form : exponent_form;
  return std::snprintf(buf, 64, "%s", best);
#endif
}

}  // namespace

std::string shortest_text(double x) {
  char buf[64];
  return std::string(buf, static_cast<std::size_t>(shortest_chars(buf, x, false)));
}

std::string shortest_exponent_text(double x) {
  char buf[64];
  return std::string(buf, static_cast<std::size_t>(shortest_chars(buf, x, true)));
}

}  // namespace peakrisk
