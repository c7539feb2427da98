#include "peakrisk/run/text.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk {

namespace {

bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

// The code point of a character that prints as nothing, or as something
// else than it is, at text[i] in UTF-8 (C1 controls, the soft hyphen, the
// zero-width and direction marks, the word joiners, the byte-order mark),
// with its length; 0 for any other.
char32_t invisible_at(std::string_view text, std::size_t i, std::size_t* length) {
  auto byte = [&](std::size_t k) {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  const unsigned a = byte(0), b = byte(1), c = byte(2);
  if (a == 0xC2 && (b <= 0x9F || b == 0xAD) && b >= 0x80) {
    *length = 2;
    return 0x80 + (b - 0x80);
  }
  const char32_t three = ((a & 0x0F) << 12) | ((b & 0x3F) << 6) | (c & 0x3F);
  const bool continued = (b & 0xC0) == 0x80 && (c & 0xC0) == 0x80;
  if (continued && (a == 0xE2 || a == 0xEF) &&
      ((three >= 0x200B && three <= 0x200F) || (three >= 0x2028 && three <= 0x202E) ||
       (three >= 0x2060 && three <= 0x2064) || three == 0xFEFF)) {
    *length = 3;
    return three;
  }
  return 0;
}

void append_escaped(std::string& out, std::string_view text, bool quoting) {
  static const char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    std::size_t length = 0;
    // A quoted word shows what a reader could not see: "intercept\u200B".
    if (const char32_t u = quoting ? invisible_at(text, i, &length) : 0) {
      static const char upper[] = "0123456789ABCDEF";
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += upper[(u >> shift) & 15];
      i += length - 1;
    } else if (quoting && (c == '"' || c == '\\')) {
      out += '\\';
      out += ch;
    } else if (is_control(c)) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
}

}  // namespace

std::string escaped(std::string_view text) {
  std::string out;
  append_escaped(out, text, false);
  return out;
}

bool has_control_byte(std::string_view text) {
  for (const char c : text)
    if (is_control(static_cast<unsigned char>(c))) return true;
  return false;
}

std::string quoted(std::string_view word) {
  constexpr std::size_t shown = 40;
  std::string q = "\"";
  append_escaped(q, word.substr(0, shown), true);
  // The cut counts bytes before escaping, so 40 control bytes still show as 160 characters.
  return q + (word.size() > shown ? "...\"" : "\"");
}

namespace {

// An exponent as conversion_chars writes it: "e-02", "e+300".
std::string exponent_text(int exponent) {
  return std::string(exponent < 0 ? "e-" : "e+") + (std::abs(exponent) < 10 ? "0" : "") +
         std::to_string(std::abs(exponent));
}

}  // namespace

std::string rounded_text(double x, int digits, bool fixed, rounding way) {
  char buf[512];  // room for the decimals of the smallest positive share
  const int len =
      std::isfinite(x) ? conversion_chars(buf, sizeof buf, x, digits, fixed) : -1;
  if (len < 0) return shortest_text(x);
  std::string text(buf, static_cast<std::size_t>(len));
  if (way == rounding::nearest) return text;
  // The nearest text, unless it lies on the wrong side of x: then the one
  // next to it, a unit of its last digit further on. (strtod reads the
  // "C" locale's point, which the program never changes.)
  const std::size_t end = std::min(text.find('e'), text.size());
  const std::size_t first = text[0] == '-' ? 1 : 0;
  // A negative value rounded to zero shows no sign.
  auto unsigned_zero = [&](std::string t) {
    if (first == 1 && t.find_first_of("123456789") == std::string::npos) t.erase(0, 1);
    return t;
  };
  const double back = std::strtod(text.c_str(), nullptr);
  if (back == x || (back < x) == (way == rounding::down)) return unsigned_zero(text);
  const bool larger = (way == rounding::up) == (x > 0.0);  // in magnitude
  bool carried = true;
  for (std::size_t at = end; carried && at-- > first;) {
    // Add or take one at the last digit, carrying.
    if (text[at] == '.') continue;
    carried = text[at] == (larger ? '9' : '0');
    text[at] =
        carried ? (larger ? '0' : '9') : static_cast<char>(text[at] + (larger ? 1 : -1));
  }
  if (carried) {  // past the first digit: 9.9 is now 0.0
    if (end == text.size()) return text.insert(first, "1");  // fixed: 10.0
    // Exponent form: 1.0 at the next power of ten.
    const int exponent = std::atoi(text.c_str() + end + 1) + 1;
    text[first] = '1';
    text.resize(end);
    return text + exponent_text(exponent);
  }
  if (end < text.size() && text[first] == '0') {
    // Exponent form taken below its first digit (1.0e-02 down to 0.9e-02):
    // x lies above the largest text of the power below, all nines.
    const int exponent = std::atoi(text.c_str() + end + 1) - 1;
    for (std::size_t i = first; i < end; ++i)
      if (text[i] != '.') text[i] = '9';
    text.resize(end);
    return text + exponent_text(exponent);
  }
  // Fixed form taken below its first digit: 10 down to 09 is 9.
  while (end == text.size() && text.size() > first + 1 && text[first] == '0' &&
         text[first + 1] != '.')
    text.erase(first, 1);
  return unsigned_zero(text);
}

namespace {

// The decimals of a percentage p > 0: none from 10, one from 1, two
// significant digits below.
int percent_decimals(double p) {
  if (p >= 10.0) return 0;
  if (p >= 1.0) return 1;
  return 1 - static_cast<int>(std::floor(portable_log10(p)));
}

}  // namespace

std::string percent_text(double share, rounding way) {
  const double p = 100.0 * share;
  if (p == 0.0) return "0";
  if (!std::isfinite(p)) return shortest_text(p);
  // The decimals of the nearest text, then the text rounded the way asked
  // with them; rounded up across 1 or 10 it takes the fewer decimals of
  // the value it shows. Below 100 but rounded to it: the fewest decimals
  // that show it is below (a double under 100 differs from it within 15
  // decimals).
  auto text_with = [&](rounding w) {
    int decimals = percent_decimals(p);
    std::string text = rounded_text(p, decimals, true, w);
    const int fewer = percent_decimals(std::strtod(text.c_str(), nullptr));
    if (fewer < decimals) text = rounded_text(p, decimals = fewer, true, w);
    while (p < 100.0 && text.starts_with("100") && decimals < 20)
      text = rounded_text(p, ++decimals, true, w);
    return std::pair{text, decimals};
  };
  const auto [nearest, decimals] = text_with(rounding::nearest);
  if (way == rounding::nearest) return nearest;
  if (decimals <= percent_decimals(p)) return text_with(way).first;
  // Near 100 %: at least the decimals that show the nearest below 100.
  int more = decimals;
  std::string text = rounded_text(p, more, true, way);
  while (text.starts_with("100") && more < 20) text = rounded_text(p, ++more, true, way);
  return text;
}

}  // namespace peakrisk
