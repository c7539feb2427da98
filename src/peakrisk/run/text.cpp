/*
 * Makes words and percentages fit to print in messages. escaped and quoted share append_escaped,
 * which differs between them only in whether quotes and backslashes are escaped too.
 */
#include "peakrisk/run/text.hpp"

#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk {

namespace {

bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

void append_escaped(std::string& out, std::string_view text, bool quoting) {
  static const char hex[] = "0123456789abcdef";
  for (const char ch : text) {
    // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control bytes.
    const auto c = static_cast<unsigned char>(ch);
    if (quoting && (c == '"' || c == '\\')) {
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

std::string percent_text(double share) {
  const double p = 100.0 * share;
  // Zero leaves here because its logarithm below would not be finite.
  if (p == 0.0) return "0";
  // For p = 0.052 the logarithm is about -1.28, its floor -2, and so 3 decimals show two
  // significant digits.
  int decimals = 0;
  if (p < 1.0)
    decimals = 1 - static_cast<int>(std::floor(portable_log10(p)));
  else if (p < 10.0)
    decimals = 1;
  char buf[512];  // room for the decimals of the smallest positive share
  // A p of 99.96 reads 100, then 100.0, then 99.96, where the loop stops.
  int len = conversion_chars(buf, sizeof buf, p, decimals, true);
  // Below 100 but rounded to it: the fewest decimals that show it is below
  // (a double under 100 differs from it within 15 decimals).
  while (p < 100.0 && len >= 3 && std::string_view(buf, 3) == "100" && decimals < 20)
    len = conversion_chars(buf, sizeof buf, p, ++decimals, true);
  // A negative length means the conversion failed, and the shortest exact text stands in.
  return len < 0 ? shortest_text(p) : std::string(buf, static_cast<std::size_t>(len));
}

}  // namespace peakrisk
