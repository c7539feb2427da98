#include "peakrisk/driver/format.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace peakrisk {

namespace {

// Formats into buf (at least 64 bytes) and returns the length. A finite x
// takes the C++ library's conversion, which gives "%.*e"'s characters in
// the "C" locale (the correctly rounded decimal, ties to even, an exponent
// of at least two digits) at a fraction of printf's cost: the files hold
// thousands of these fields. An infinity or a NaN takes printf itself.
int format_into(char* buf, double x, int width, int precision) {
  char raw[64];
  int len;
  if (std::isfinite(x)) {
    len = static_cast<int>(
        std::to_chars(raw, raw + sizeof raw, x, std::chars_format::scientific, precision)
            .ptr -
        raw);
  } else {
    len = std::snprintf(raw, sizeof raw, "%.*e", precision, x);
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
    char fixed[64];
    std::memcpy(fixed, raw, static_cast<std::size_t>(head));
    std::memset(fixed + head, '0', static_cast<std::size_t>(zeros));
    std::memcpy(fixed + head + zeros, digits, static_cast<std::size_t>(ndigits));
    len = head + zeros + ndigits;
    std::memcpy(raw, fixed, static_cast<std::size_t>(len));
    raw[len] = '\0';
  }
  const int pad = width > len ? width - len : 0;
  std::memset(buf, ' ', static_cast<std::size_t>(pad));
  std::memcpy(buf + pad, raw, static_cast<std::size_t>(len) + 1);
  return pad + len;
}

}  // namespace

std::string format_exponent(double x, int width, int precision) {
  char buf[128];
  const int len = format_into(buf, x, width, precision);
  return std::string(buf, static_cast<std::size_t>(len));
}

std::string shortest_text(double x) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
  return std::string(buf, end);
}

std::string scientific_text(double x, int significant) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific,
                                 significant - 1)
                       .ptr;
  std::string text(buf, end);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  const bool negative = exponent[0] == '-';
  std::size_t digits = exponent.find_first_not_of("+-0");
  if (digits == std::string::npos) digits = exponent.size() - 1;
  return text.substr(0, e + 1) + (negative ? "-" : "") + exponent.substr(digits);
}

std::string fixed_text(double x, int decimals) {
  char buf[400];
  const auto end =
      std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals).ptr;
  return std::string(buf, end);
}

void write_exponent(std::FILE* out, double x, int width, int precision) {
  char buf[128];
  format_into(buf, x, width, precision);
  std::fputs(buf, out);
}

void write_fixed(std::FILE* out, double x, int width, int decimals) {
  // As for the exponent fields: the C++ library's conversion gives printf's
  // characters for a finite x, much faster.
  if (!std::isfinite(x)) {
    std::fprintf(out, "%*.*f", width, decimals, x);
    return;
  }
  char buf[400];
  const int len = static_cast<int>(
      std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals).ptr -
      buf);
  for (int pad = width - len; pad > 0; --pad) std::fputc(' ', out);
  std::fwrite(buf, 1, static_cast<std::size_t>(len), out);
}

}  // namespace peakrisk
