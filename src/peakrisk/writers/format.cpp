#include "peakrisk/writers/format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace {

constexpr std::size_t field_bytes = 66;

// A finite x as "%.*e" (or with fixed, "%.*f") writes it in the "C" locale,
// into buf: the length, or -1 when it does not fit in size - 1 bytes.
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

// The field without its padding, into text (field_bytes at most with the
// terminating zero), and its length. A finite x takes the conversion above,
// "%.*e"'s characters in the "C" locale (the correctly rounded decimal, ties
// to even, an exponent of at least two digits), with the C++ library's at a
// fraction of printf's cost: the files hold thousands of these fields. An
// infinity or a NaN takes printf itself.
int format_into(char* text, double x, int precision) {
  char raw[64];
  int len = -1;
  if (std::isfinite(x)) len = conversion_chars(raw, sizeof raw, x, precision, false);
  if (len < 0) {  // not finite, or a precision too long for the buffer
    len = std::snprintf(raw, sizeof raw, "%.*e", precision, x);
    len = std::clamp(len, 0, static_cast<int>(sizeof raw) - 1);
  }
  raw[len] = '\0';
  if (const char* e = std::strchr(raw, 'e')) {
    // Mantissa and exponent sign as given, then the exponent digits without
    // their leading zeros, widened to three.
    const char* digits = e + 2;
    while (*digits == '0' && digits[1] != '\0') ++digits;
    const int ndigits = static_cast<int>(raw + len - digits);
    const int head = static_cast<int>(e + 2 - raw);
    const int zeros = ndigits < 3 ? 3 - ndigits : 0;
    std::memcpy(text, raw, static_cast<std::size_t>(head));
    std::memset(text + head, '0', static_cast<std::size_t>(zeros));
    std::memcpy(text + head + zeros, digits, static_cast<std::size_t>(ndigits));
    len = head + zeros + ndigits;
  } else {
    std::memcpy(text, raw, static_cast<std::size_t>(len));
  }
  text[len] = '\0';
  return len;
}

}  // namespace

std::string format_exponent(double x, int width, int precision) {
  char text[field_bytes];
  const int len = format_into(text, x, precision);
  return std::string(static_cast<std::size_t>(std::max(width - len, 0)), ' ') + text;
}

std::string shortest_text(double x) {
  char buf[64];
  return std::string(buf, static_cast<std::size_t>(shortest_chars(buf, x, false)));
}

std::string shortest_exponent_text(double x) {
  char buf[64];
  return std::string(buf, static_cast<std::size_t>(shortest_chars(buf, x, true)));
}

std::string scientific_text(double x, int significant) {
  char buf[400];
  int len = std::isfinite(x)
                ? conversion_chars(buf, sizeof buf, x, significant - 1, false)
                : -1;
  if (len < 0) len = std::snprintf(buf, sizeof buf, "%.*e", significant - 1, x);
  std::string text(buf, static_cast<std::size_t>(std::clamp(len, 0, 399)));
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  const bool negative = exponent[0] == '-';
  std::size_t digits = exponent.find_first_not_of("+-0");
  if (digits == std::string::npos) digits = exponent.size() - 1;
  return text.substr(0, e + 1) + (negative ? "-" : "") + exponent.substr(digits);
}

std::string fixed_text(double x, int decimals) {
  std::string text;
  append_fixed(text, x, 0, decimals);
  return text;
}

void append_exponent(std::string& text, double x, int width, int precision) {
  char field[field_bytes];
  const int len = format_into(field, x, precision);
  if (width > len) text.append(static_cast<std::size_t>(width - len), ' ');
  text.append(field, static_cast<std::size_t>(len));
}

void append_fixed(std::string& text, double x, int width, int decimals) {
  // As for the exponent fields: the C++ library's conversion gives printf's
  // characters for a finite x, much faster.
  char buf[400];
  const int len =
      std::isfinite(x) ? conversion_chars(buf, sizeof buf, x, decimals, true) : -1;
  if (len < 0) {  // not finite, or too many decimals for the buffer
    append_printf(text, "%*.*f", width, decimals, x);
    return;
  }
  if (width > len) text.append(static_cast<std::size_t>(width - len), ' ');
  text.append(buf, static_cast<std::size_t>(len));
}

void append_printf(std::string& text, const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int len = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (len < 0) {
    va_end(again);
    return;
  }
  if (static_cast<std::size_t>(len) < sizeof small) {
    text.append(small, static_cast<std::size_t>(len));
  } else {
    // A long field (a number of 300 digits, a long title): printed again
    // into room of its exact size.
    const std::size_t at = text.size();
    text.resize(at + static_cast<std::size_t>(len) + 1);
    std::vsnprintf(&text[at], static_cast<std::size_t>(len) + 1, format, again);
    text.resize(at + static_cast<std::size_t>(len));
  }
  va_end(again);
}

}  // namespace peakrisk
