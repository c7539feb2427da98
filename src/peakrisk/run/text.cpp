#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

void append_escaped(std::string& out, std::string_view text, bool quoting) {
  static const char hex[] = "0123456789abcdef";
  for (const char ch : text) {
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
  return q + (word.size() > shown ? "...\"" : "\"");
}

}  // namespace peakrisk
