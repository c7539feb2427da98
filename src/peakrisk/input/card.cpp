/*
 * Reads a card's items through one card_text cursor that the calls share: next_word moves it past
 * a word, the take_ functions convert and check that word, and the three stage readers call them
 * in item order. An empty text means success, so a chain of calls joined by || stops at the first
 * refusal. The stages must run in order on the same cursor, since nothing in the text itself tells
 * which item comes next. The batch flag's conversion at the end works on its own string and shares
 * only the blank test.
 */
#include "peakrisk/input/card.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace peakrisk {

namespace {

// The cast matters because std::isspace is undefined for negative values other than EOF, and a
// byte of UTF-8 text can be negative as a plain char.
bool is_blank(int c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

enum class word_status { ok, missing, too_long };

// At most max_word_bytes bytes; a longer word is left unread beyond them.
word_status next_word(card_text& in, std::string* word) {
  word->clear();
  const std::string_view t = in.text;
  while (in.at < t.size() && is_blank(t[in.at])) ++in.at;
  while (in.at < t.size() && !is_blank(t[in.at])) {
    // The test comes before the push: a word of exactly 4096 bytes is accepted, and the 4097th
    // byte is what refuses it.
    if (word->size() == max_word_bytes) return word_status::too_long;
    word->push_back(t[in.at++]);
  }
  if (in.at < t.size())
    ++in.at;  // the blank that ends the word, as a stream read takes it
  // Leading blanks were skipped above, so an empty word here means that the text has run out.
  return word->empty() ? word_status::missing : word_status::ok;
}

std::string item_label(int item, const char* name) {
  return "input item " + std::to_string(item) + " (" + name + ")";
}

std::string too_long(int item, const char* name) {
  return item_label(item, name) + " is longer than " + std::to_string(max_word_bytes) +
         " bytes";
}

// What a refusal of a word adds: nothing for a missing one, else the word.
std::string offending(const std::string& word) {
  return word.empty() ? std::string() : ": " + peakrisk::quoted(word);
}

// A count that is not a whole number is most often the sign of a shift: a
// title or name with a blank in it, or one missing, moves every later item.
const char* const shift_hint =
    "\n(items 1 to 4 are single words: a title or file name with spaces, or a missing "
    "name, shifts every later item)";

// Builds on take_word, so a missing or overlong name is reported first and the control-byte test
// sees only a word that was read whole.
std::string take_output_name(card_text& in, int item, const char* name,
                             std::string* word) {
  std::string refusal = take_word(in, item, name, word);
  if (refusal.empty() && has_control_byte(*word))
    refusal = item_label(item, name) + " holds a control byte, which no output file " +
              "name may hold: " + peakrisk::quoted(*word);
  return refusal;
}

// *value is written before the sign test, so it holds the negative number when this refuses.
// Negative zero passes, as -0.0 < 0.0 is false.
std::string take_standard_error(card_text& in, int item, const char* name,
                                double* value) {
  std::string refusal = take_number(in, item, name, value);
  if (refusal.empty() && *value < 0.0)
    refusal = item_label(item, name) + " must not be negative";
  return refusal;
}

}  // namespace

std::string_view without_byte_order_mark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

std::string take_word(card_text& in, int item, const char* name, std::string* word) {
  switch (next_word(in, word)) {
    case word_status::missing:
      return item_label(item, name) + " is missing";
    case word_status::too_long:
      return too_long(item, name);
    case word_status::ok:
      break;
  }
  return {};
}

std::string take_count(card_text& in, int item, const char* name, std::int32_t* value) {
  std::string word;
  const word_status status = next_word(in, &word);
  // A missing word needs no case of its own: it leaves word empty, which the conversion test below
  // refuses.
  if (status == word_status::too_long) return too_long(item, name);
  const char* text = word.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise refuse a good count.
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  // The conversion must end exactly at the word's end: 12.5 stops at the point and 10k at the k,
  // and both are refused.
  if (word.empty() || end != text + word.size())
    return item_label(item, name) + " is missing or not a whole number" + offending(word);
  // ERANGE covers what even long long cannot hold. The limits cover the rest: 3000000000 converts
  // without error but exceeds 2147483647.
  if (errno == ERANGE || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max())
    return item_label(item, name) + " is outside the 32-bit range";
  *value = static_cast<std::int32_t>(v);
  return {};
}

std::string take_number(card_text& in, int item, const char* name, double* value) {
  std::string word;
  const word_status status = next_word(in, &word);
  if (status == word_status::too_long) return too_long(item, name);
  const char* text = word.c_str();
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // strtod turns 1e999 into an infinity and also reads the words inf and nan, so the finite test
  // is needed as well as the one for the word's end.
  if (word.empty() || end != text + word.size() || !std::isfinite(v))
    return item_label(item, name) + " is missing or not a number" + offending(word);
  *value = v;
  return {};
}

// The cursor steps over the mark by the text's length less its stripped length, which is 3 with a
// mark and 0 without. A cursor that has already moved is left alone.
std::string read_names_and_counts(card_text& in, card* c) {
  run_setup* s = &c->setup;
  // The mark is no part of the title.
  if (in.at == 0) in.at = in.text.size() - without_byte_order_mark(in.text).size();
  std::string r;
  if (!(r = take_word(in, 1, "title", &s->title)).empty() ||
      !(r = take_output_name(in, 2, "dose-risk file name", &c->names[0])).empty() ||
      !(r = take_output_name(in, 3, "percentile file name", &c->names[1])).empty() ||
      !(r = take_output_name(in, 4, "report file name", &c->names[2])).empty())
    return r;
  // Only the refusal of a word that does not convert contains "whole number", so an overlong or
  // out-of-range count comes back without the hint.
  if (!(r = take_count(in, 5, "n_outer", &s->n_outer)).empty())
    return r.find("whole number") != std::string::npos ? r + shift_hint : r;
  if (s->n_outer < min_outer)
    return "input item 5 (n_outer) must be at least " + std::to_string(min_outer);
  if (!(r = take_count(in, 6, "n_inner", &s->n_inner)).empty())
    return r.find("whole number") != std::string::npos ? r + shift_hint : r;
  if (s->n_inner < min_inner)
    return "input item 6 (n_inner) must be at least " + std::to_string(min_inner);
  return {};
}

std::string read_parameters(card_text& in, card* c) {
  run_setup* s = &c->setup;
  std::string r;
  if (!(r = take_number(in, 7, "intercept", &s->intercept)).empty() ||
      !(r = take_standard_error(in, 8, "standard error of the intercept",
                                &s->intercept_se))
           .empty() ||
      !(r = take_number(in, 9, "slope", &s->slope)).empty() ||
      !(r = take_standard_error(in, 10, "standard error of the slope", &s->slope_se))
           .empty() ||
      !(r = take_number(in, 11, "rho", &s->rho)).empty())
    return r;
  if (!(s->rho >= -1.0 && s->rho <= 1.0))
    return "input item 11 (rho) must lie between -1 and 1";
  if (!(r = take_number(in, 12, "minimum allowed concentration", &s->min_conc)).empty() ||
      !(r = take_number(in, 13, "maximum allowed concentration", &s->max_conc)).empty())
    return r;
  // Equal limits pass.
  if (s->min_conc > s->max_conc)
    return "input item 12 (minimum allowed concentration) must not exceed "
           "input item 13 (maximum allowed concentration)";
  return {};
}

std::string read_record(card_text& in, card* c) {
  // The peaks gather in a local vector, so a refusal part way leaves c->peaks and the record as
  // they were.
  std::vector<double> peaks;
  for (std::int32_t i = 1; i <= card_peaks; ++i) {
    // The first peak is item 14 and the 36th is item 49.
    const int item = 13 + i;
    const std::string name = "peak " + std::to_string(i);
    double peak = 0.0;
    const std::string r = take_number(in, item, name.c_str(), &peak);
    if (!r.empty()) return r;
    if (!(peak > 0.0)) return item_label(item, name.c_str()) + " must be positive";
    peaks.push_back(peak);
  }
  c->setup.record = make_record(peaks, card_tail);
  c->peaks = peaks;
  // Finite peaks can still overflow together: two of 1e308 sum to more than the largest double,
  // about 1.8e308.
  if (!std::isfinite(c->setup.record.mean) || !std::isfinite(c->setup.record.variance))
    return "the peak record (input items 14 to 49) is too large to compute with: its "
           "mean or variance overflows";
  return {};
}

// After a refusal *c keeps whatever the earlier items stored.
std::string read_card(std::string_view text, card* c) {
  card_text in{text, 0};
  std::string r;
  if (!(r = read_names_and_counts(in, c)).empty() ||
      !(r = read_parameters(in, c)).empty())
    return r;
  return read_record(in, c);
}

std::uint64_t count_remaining_words(card_text& in, bool* cut) {
  std::uint64_t count = 0, bytes = 0;
  // After a full read the cursor is past the blank that ends item 49, so counting starts outside a
  // word. Each word is counted at its first byte.
  bool in_word = false;
  *cut = false;
  for (; in.at < in.text.size(); ++in.at) {
    // The byte is counted before it is looked at: a rest of exactly max_trailing_bytes is counted
    // whole, and one byte more sets *cut.
    if (++bytes > max_trailing_bytes) {
      *cut = true;
      break;
    }
    const bool blank = is_blank(in.text[in.at]);
    if (!blank && !in_word) ++count;
    in_word = !blank;
  }
  return count;
}

std::string trailing_items_note(std::uint64_t count, bool cut) {
  if (count == 0) return {};
  return std::string("the input file holds ") + (cut ? "at least " : "") +
         std::to_string(count) + (count == 1 ? " more item" : " more items") +
         " after item 49; " + (count == 1 ? "it is" : "they are") + " ignored";
}

std::int32_t parse_batch_flag(const char* text) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  std::int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // The clamp follows each digit, so value stays at or below 2147483647 * 10 + 9 and cannot
    // overflow 64 bits. The sign is applied afterwards, so a long negative flag ends at
    // -2147483647.
    if (value > std::numeric_limits<std::int32_t>::max()) {
      value = std::numeric_limits<std::int32_t>::max();
      break;
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string batch_flag_note(const char* text) {
  // A flag that gives a non-zero value needs no note, even with text after its digits: 1x gives 1.
  if (parse_batch_flag(text) != 0) return {};
  const char* p = text;
  while (is_blank(*p)) ++p;
  // The comparison yields 1 or 0, so only a sign is stepped over.
  p += *p == '+' || *p == '-';
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  // 0.5 and 0x1 start with a digit and are called not a whole number; yes and an empty flag do not
  // and are called not a number.
  const bool starts_as_number = p != digits;
  while (is_blank(*p)) ++p;
  if (starts_as_number && *p == '\0') return {};  // 0 itself: asked for
  return std::string("BATCH ") + peakrisk::quoted(text) +
         (starts_as_number ? " is not a whole number" : " is not a number") +
         ": interactive mode; give 1 for batch";
}

}  // namespace peakrisk
