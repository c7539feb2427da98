/*
 * Reads an input card word by word into a run setup, and interprets the text of the batch flag.
 * One card_text carries the reading position through every stage, so names and counts, parameters
 * and peaks have to be read in that order; a word taken out of turn shifts all that follow. Each
 * step returns an empty step_result on success or a failure naming the item, and the first failure
 * ends the reading. read_card keeps its position to itself, so a caller that wants the trailing
 * words counted runs the three stages on its own card_text and passes that on to
 * count_remaining_words.
 */
#include "peakrisk/input/card.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "peakrisk/input/rules.hpp"

namespace peakrisk {

namespace {

bool is_blank(int c) {
  // isspace is undefined for negative values other than EOF, which a plain char above 0x7F can be;
  // hence the cast. The zero byte is not blank, so the loops over C strings below stop at the
  // terminator.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// missing means that only blanks, or nothing, remained before the end of the text.
enum class word_status { ok, missing, too_long };

// At most max_word_bytes bytes; a longer word is left unread beyond them.
word_status next_word(card_text& in, std::string* word) {
  word->clear();
  const std::string_view t = in.text;
  while (in.at < t.size() && is_blank(t[in.at])) ++in.at;
  while (in.at < t.size() && !is_blank(t[in.at])) {
    // Tested before the byte is added, so a word of exactly max_word_bytes bytes passes and only a
    // further non-blank byte refuses it.
    if (word->size() == max_word_bytes) return word_status::too_long;
    word->push_back(t[in.at++]);
  }
  if (in.at < t.size())
    ++in.at;  // the blank that ends the word, as a stream read takes it
  return word->empty() ? word_status::missing : word_status::ok;
}

std::string item_label(int item, const char* name) {
  return "input item " + std::to_string(item) + " (" + name + ")";
}

// The word itself is not quoted, as only its beginning has been read.
failure too_long(int item, const char* name) {
  return failure{item_label(item, name) + " is longer than " +
                 std::to_string(max_word_bytes) + " bytes"};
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

step_result take_output_name(card_text& in, int item, const char* name,
                             std::string* word) {
  if (step_result f = take_word(in, item, name, word)) return f;
  if (has_control_byte(*word))
    return failure{item_label(item, name) + " holds a control byte, which no output " +
                   "file name may hold: " + peakrisk::quoted(*word)};
  return std::nullopt;
}

// The next word as a number that keeps the rule, which the refusal quotes.
step_result take_ruled_number(card_text& in, int item, const char* name, rule r,
                              double* value) {
  // take_number does not hand back the word it read, so the starting position is kept and a second
  // cursor reads the same word again for the refusal to quote. The caller's cursor moves once
  // only.
  const std::size_t at = in.at;
  if (step_result f = take_number(in, item, name, value)) return f;
  std::string word;
  card_text again{in.text, at};
  next_word(again, &word);
  return check_number(r, *value, item_label(item, name), word);
}

// The next word as a count that keeps the rule, which bounds it to the
// 32-bit range.
step_result take_ruled_count(card_text& in, int item, const char* name, rule r,
                             std::int32_t* value) {
  std::string word;
  const word_status status = next_word(in, &word);
  if (status == word_status::too_long) return too_long(item, name);
  const char* text = word.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so a value left by an earlier call would
  // pass for an overflow here.
  errno = 0;
  // Parsed in 64 bits so that 3000000000 reaches the rule as itself rather than wrapped. The whole
  // word must be consumed: "1e3" and "100.0" stop early and are refused, as is a word with a zero
  // byte inside.
  long long v = std::strtoll(text, &end, 10);
  if (word.empty() || end != text + word.size())
    return failure{item_label(item, name) + " is missing or not a whole number" +
                   offending(word) + shift_hint};
  // Beyond the 64-bit range: beyond every count's rule too.
  if (errno == ERANGE)
    v = v < 0 ? std::numeric_limits<long long>::min()
              : std::numeric_limits<long long>::max();
  // Has to come before the narrowing cast below, which relies on the rule having bounded v.
  if (step_result f = check_whole(r, v, item_label(item, name), word)) return f;
  *value = static_cast<std::int32_t>(v);
  return std::nullopt;
}

}  // namespace

// Text without the mark comes back unchanged. read_names_and_counts uses the difference in length
// as its starting position: 3 with the mark, 0 without.
std::string_view without_byte_order_mark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

step_result take_word(card_text& in, int item, const char* name, std::string* word) {
  switch (next_word(in, word)) {
    case word_status::missing:
      return failure{item_label(item, name) + " is missing"};
    case word_status::too_long:
      return too_long(item, name);
    case word_status::ok:
      break;
  }
  return std::nullopt;
}

// strtod also accepts "inf" and "nan" and turns 1e999 into infinity; the isfinite test refuses all
// three. *value is written only on success.
step_result take_number(card_text& in, int item, const char* name, double* value) {
  std::string word;
  const word_status status = next_word(in, &word);
  if (status == word_status::too_long) return too_long(item, name);
  const char* text = word.c_str();
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (word.empty() || end != text + word.size() || !std::isfinite(v))
    return failure{item_label(item, name) + " is missing or not a number" +
                   offending(word)};
  *value = v;
  return std::nullopt;
}

step_result read_names_and_counts(card_text& in, card* c) {
  run_setup* s = &c->setup;
  // The mark is no part of the title.
  if (in.at == 0) in.at = in.text.size() - without_byte_order_mark(in.text).size();
  step_result f;
  // The chain of || stops at the first failure, so later items are neither read nor stored. Items
  // 2 to 4 land in names[0] to names[2].
  if ((f = take_word(in, 1, "title", &s->title)) ||
      (f = take_output_name(in, 2, "dose-risk file name", &c->names[0])) ||
      (f = take_output_name(in, 3, "percentile file name", &c->names[1])) ||
      (f = take_output_name(in, 4, "report file name", &c->names[2])) ||
      (f = take_ruled_count(in, 5, "n_outer", rule::realizations, &s->n_outer)) ||
      (f = take_ruled_count(in, 6, "n_inner", rule::simulations, &s->n_inner)))
    return f;
  return std::nullopt;
}

step_result read_parameters(card_text& in, card* c) {
  run_setup* s = &c->setup;
  step_result f;
  if ((f = take_number(in, 7, "intercept", &s->intercept)) ||
      (f = take_ruled_number(in, 8, "standard error of the intercept",
                             rule::standard_error, &s->intercept_se)) ||
      (f = take_number(in, 9, "slope", &s->slope)) ||
      (f = take_ruled_number(in, 10, "standard error of the slope", rule::standard_error,
                             &s->slope_se)) ||
      (f = take_ruled_number(in, 11, "rho", rule::correlation, &s->rho)) ||
      (f = take_number(in, 12, "minimum allowed concentration", &s->min_conc)) ||
      (f = take_number(in, 13, "maximum allowed concentration", &s->max_conc)))
    return f;
  // The two limits are checked against each other only once both are read; both labels are passed
  // so that a refusal can name the items.
  return check_interval(s->min_conc, s->max_conc,
                        item_label(12, "minimum allowed concentration"),
                        item_label(13, "maximum allowed concentration"));
}

step_result read_record(card_text& in, card* c) {
  std::vector<double> peaks;
  for (std::int32_t i = 1; i <= card_peaks; ++i) {
    const std::string name = "peak " + std::to_string(i);
    double peak = 0.0;
    // Peak i is item 13 + i: the first is item 14, and the last, item 49, is i = 36.
    if (step_result f = take_ruled_number(in, 13 + i, name.c_str(), rule::peak, &peak))
      return f;
    peaks.push_back(peak);
  }
  c->setup.record = make_record(peaks, card_tail);
  c->peaks = peaks;
  // Peaks that are each finite can still overflow here: the square of 1e200 is beyond the range of
  // a double. The record is already stored in the card by then, so a caller must drop the card on
  // failure, as read_card does.
  if (!std::isfinite(c->setup.record.mean) || !std::isfinite(c->setup.record.variance))
    return failure{
        "the peak record (input items 14 to 49) is too large to compute with: its "
        "mean or variance overflows"};
  return std::nullopt;
}

outcome<card> read_card(std::string_view text) {
  card c;
  card_text in{text, 0};
  step_result f;
  if ((f = read_names_and_counts(in, &c)) || (f = read_parameters(in, &c)) ||
      (f = read_record(in, &c)))
    return *f;
  return c;
}

// Counts a word at its first byte, so one cut off by the limit is still counted. Blanks use up the
// byte limit too, and cut is set only if a byte lies beyond it. The cursor should stand between
// words: from the middle of one, the rest would count as a word.
std::uint64_t count_remaining_words(card_text& in, bool* cut) {
  std::uint64_t count = 0, bytes = 0;
  bool in_word = false;
  *cut = false;
  for (; in.at < in.text.size(); ++in.at) {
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
  // Nothing is said either when the scan was cut after blanks alone.
  if (count == 0) return {};
  return std::string("the input file holds ") + (cut ? "at least " : "") +
         std::to_string(count) + (count == 1 ? " more item" : " more items") +
         " after item 49; " + (count == 1 ? "it is" : "they are") + " ignored";
}

// Reads leading blanks, a sign and digits, and ignores what follows: "-12x" gives -12, and text
// with no digits gives 0. The text must not be null.
std::int32_t parse_batch_flag(const char* text) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  std::int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
    // "3000000000" gives 2147483647, and a large negative number gives -2147483647.
    if (value > std::numeric_limits<std::int32_t>::max()) {
      value = std::numeric_limits<std::int32_t>::max();
      break;
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

// Only text that parses to 0 can earn a note, so "1x" gets none. "0.5" has a leading digit and is
// called not a whole number; "yes" and empty text are called not a number.
std::string batch_flag_note(const char* text) {
  if (parse_batch_flag(text) != 0) return {};
  const char* p = text;
  while (is_blank(*p)) ++p;
  // Skips one sign, as parse_batch_flag does, so that both look for digits at the same place.
  p += *p == '+' || *p == '-';
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  const bool starts_as_number = p != digits;
  while (is_blank(*p)) ++p;
  if (starts_as_number && *p == '\0') return {};  // 0 itself: asked for
  return std::string("BATCH ") + peakrisk::quoted(text) +
         (starts_as_number ? " is not a whole number" : " is not a number") +
         ": interactive mode; give 1 for batch";
}

}  // namespace peakrisk
