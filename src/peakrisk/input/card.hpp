// The card: the input file of 49 white-space-separated items, read from its
// text.
//
// Line breaks carry no meaning. Each reader takes the next word and checks
// it against what the item must be: nothing when the item is good, else
// the failure, which names the item by number and name and quotes the
// offending word. The items are read in the three
// stages between which the set-up echoes them: items 1 to 6 (title, the
// three output names, the two counts), items 7 to 13 (the dose-response
// line and the allowed interval) and items 14 to 49 (the record, then
// sorted, with its mean and variance).
//
// A word is at most max_word_bytes long: a longer one is refused after that
// many bytes. A UTF-8 byte-order mark at the start of the text is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

inline constexpr std::size_t max_word_bytes = 4096;
inline constexpr std::int32_t card_peaks = 36;  // items 14 to 49
inline constexpr std::int32_t card_tail = 3;

// What a card says: the set-up, the names of its three files (items 2 to 4,
// in that order) and its peaks in its own order.
struct card {
  run_setup setup;
  std::string names[3];
  std::vector<double> peaks;
};

// The text of a card and how far it has been read.
struct card_text {
  std::string_view text;
  std::size_t at = 0;
};

// The next word into *word; "input item N (name) is missing" at the end.
step_result take_word(card_text& in, int item, const char* name, std::string* word);

// The next word as a finite double; nan and inf are refused.
step_result take_number(card_text& in, int item, const char* name, double* value);

// The three stages; each value is checked by its rule (input/rules.hpp).
step_result read_names_and_counts(card_text& in, card* c);
step_result read_parameters(card_text& in, card* c);
step_result read_record(card_text& in, card* c);

// The three stages at once, for a caller that echoes nothing between them.
outcome<card> read_card(std::string_view text);

// The words left in the text, counted without keeping them; the count stops
// (and *cut is set) after max_trailing_bytes.
inline constexpr std::uint64_t max_trailing_bytes = std::uint64_t{1} << 26;
std::uint64_t count_remaining_words(card_text& in, bool* cut);

// The note for words after item 49, or empty when there are none.
std::string trailing_items_note(std::uint64_t count, bool cut);

// The text without a UTF-8 byte-order mark at its start (some editors put
// one first), for both input forms.
std::string_view without_byte_order_mark(std::string_view text);

// The batch flag's conversion: leading white space skipped, an optional sign,
// decimal digits up to the first non-digit; text without leading digits gives
// 0. Values beyond the 32-bit range saturate instead of overflowing.
std::int32_t parse_batch_flag(const char* text);

// The note for a batch flag that is not a whole number and so gives
// interactive mode ("yes", "", "0.5"): 'BATCH "yes" is not a number:
// interactive mode; give 1 for batch' ("is not a whole number" where it
// starts with digits); empty for any other flag.
std::string batch_flag_note(const char* text);

}  // namespace peakrisk
