#include "peakrisk/run/text.hpp"

#include <cmath>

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
  return q + (word.size() > shown ? "...\"" : "\"");
}

std::string percent_text(double share) {
  const double p = 100.0 * share;
  if (p == 0.0) return "0";
  int decimals = 0;
  if (p < 1.0)
    decimals = 1 - static_cast<int>(std::floor(portable_log10(p)));
  else if (p < 10.0)
    decimals = 1;
  char buf[512];  // room for the decimals of the smallest positive share
  int len = conversion_chars(buf, sizeof buf, p, decimals, true);
  // Below 100 but rounded to it: the fewest decimals that show it is below
  // (a double under 100 differs from it within 15 decimals).
  while (p < 100.0 && len >= 3 && std::string_view(buf, 3) == "100" && decimals < 20)
    len = conversion_chars(buf, sizeof buf, p, ++decimals, true);
  return len < 0 ? shortest_text(p) : std::string(buf, static_cast<std::size_t>(len));
}

}  // namespace peakrisk
