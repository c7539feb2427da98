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

#include "peakrisk/numeric/number_text.hpp"

namespace peakrisk {

namespace {

constexpr std::size_t field_bytes = 66;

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

std::string scientific_text(double x, int significant, rounding way) {
  std::string text =
      std::isfinite(x) ? rounded_text(x, significant - 1, false, way) : std::string();
  if (text.empty()) {  // not finite: printf's "inf", "nan"
    char buf[64];
    const int len = std::snprintf(buf, sizeof buf, "%.*e", significant - 1, x);
    text.assign(buf, static_cast<std::size_t>(std::clamp(len, 0, 63)));
  }
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  const bool negative = exponent[0] == '-';
  std::size_t digits = exponent.find_first_not_of("+-0");
  if (digits == std::string::npos) digits = exponent.size() - 1;
  return text.substr(0, e + 1) + (negative ? "-" : "") + exponent.substr(digits);
}

std::string fixed_text(double x, int decimals, rounding way) {
  if (way != rounding::nearest && std::isfinite(x))
    return rounded_text(x, decimals, true, way);
  std::string text;
  append_fixed(text, x, 0, decimals);
  return text;
}

std::string risk_interval_text(double lower, double upper, int significant,
                               const char* between) {
  return scientific_text(lower, significant, rounding::down) + between +
         scientific_text(upper, significant, rounding::up);
}

std::string percent_interval_text(double lower, double upper, const char* between) {
  return percent_text(lower, rounding::down) + between +
         percent_text(upper, rounding::up);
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
