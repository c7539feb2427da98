/*
 * Reads the input as words separated by white space and converts each to the type its item needs.
 * The readers consume the stream in order, so the calls must follow the order of the items. A
 * missing or malformed item ends the run through fatal_error, with the item's number and name.
 * parse_batch_flag stands apart: it takes text, not the stream, and accepts whatever it is given.
 */
#include "peakrisk/driver/input.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "peakrisk/numeric/fatal.hpp"

namespace peakrisk {

namespace {

// The cast matters because isspace is undefined for negative values other than EOF, which a plain
// char above 127 can be.
bool is_blank(int c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// An empty result means the file ended before the word.
std::string next_word(std::FILE* in) {
  int c = std::getc(in);
  while (c != EOF && is_blank(c)) c = std::getc(in);
  std::string word;
  while (c != EOF && !is_blank(c)) {
    word.push_back(static_cast<char>(c));
    c = std::getc(in);
  }
  return word;
}

std::string item_label(int item, const char* name) {
  return "input item " + std::to_string(item) + " (" + name + ")";
}

}  // namespace

std::string read_word_item(std::FILE* in, int item, const char* name) {
  std::string word = next_word(in);
  if (word.empty()) fatal_error(item_label(item, name) + " is missing");
  return word;
}

std::int32_t read_count_item(std::FILE* in, int item, const char* name) {
  const std::string word = next_word(in);
  const char* text = word.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an old ERANGE would otherwise refuse
  // a good item.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // The whole word must be used up: "12x" and "1.5" are refused.
  if (word.empty() || end != text + word.size())
    fatal_error(item_label(item, name) + " is missing or not a whole number");
  if (errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    fatal_error(item_label(item, name) + " is outside the 32-bit range");
  return static_cast<std::int32_t>(value);
}

double read_number_item(std::FILE* in, int item, const char* name) {
  const std::string word = next_word(in);
  const char* text = word.c_str();
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // Overflow such as 1e999 comes back from strtod as infinity, so the finiteness test refuses it
  // along with a literal inf or nan.
  if (word.empty() || end != text + word.size() || !std::isfinite(value))
    fatal_error(item_label(item, name) + " is missing or not a number");
  return value;
}

std::int32_t parse_batch_flag(const char* text) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  std::int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Testing after every digit stops the 64-bit value long before it could overflow. "3000000000"
    // gives 2147483647, and with a minus sign -2147483647.
    if (value > std::numeric_limits<std::int32_t>::max()) {
      value = std::numeric_limits<std::int32_t>::max();
      break;
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace peakrisk
