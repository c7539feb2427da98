// Checked reading of the input file's items.
//
// The file is a sequence of white-space-separated words; line breaks carry no
// meaning. Each reader takes the next word and checks it against what the
// item must be. It returns an empty text when the item is good and otherwise
// the refusal, which names the item by number and name and quotes the
// offending word; the set-up ends the run with it. Nothing here ends the run
// itself, so that the readers can be driven by any input (the fuzz target
// does).
//
// A word is at most max_word_bytes long: a longer one is refused after that
// many bytes have been read (a file without white space, /dev/zero say, would
// otherwise be read into memory whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "peakrisk/driver/run_state.hpp"

namespace peakrisk {

inline constexpr std::size_t max_word_bytes = 4096;

// The next word into *word; "input item N (name) is missing" at the end.
std::string take_word(std::FILE* in, int item, const char* name, std::string* word);

// The next word as a signed 32-bit whole number (decimal, optional sign).
std::string take_count(std::FILE* in, int item, const char* name, std::int32_t* value);

// The next word as a finite double; nan and inf are refused.
std::string take_number(std::FILE* in, int item, const char* name, double* value);

// The input's items in the three stages in which the set-up reads them
// between its echoes, each with the checks that its items allow at once:
// items 1 to 6 (title, the three output names, the two counts), items 7 to 13
// (the dose-response line and the allowed interval) and items 14 to 49 (the
// record, then sorted, with its mean and variance).
std::string read_names_and_counts(std::FILE* in, run_setup* setup);
std::string read_parameters(std::FILE* in, run_setup* setup);
std::string read_record(std::FILE* in, run_setup* setup);

// The words left in the file, counted without keeping them; the count stops
// (and *cut is set) after max_trailing_bytes, should the input never end.
inline constexpr std::uint64_t max_trailing_bytes = std::uint64_t{1} << 26;
std::uint64_t count_remaining_words(std::FILE* in, bool* cut);

// The note for words after item 49, or empty when there are none.
std::string trailing_items_note(std::uint64_t count, bool cut);

// A word as a message quotes it: in double quotes, cut at 40 bytes (then
// "..."), with quotes, backslashes and control bytes escaped.
std::string quoted(const std::string& word);

// The batch flag's conversion: leading white space skipped, an optional sign,
// decimal digits up to the first non-digit; text without leading digits gives
// 0. Values beyond the 32-bit range saturate instead of overflowing.
std::int32_t parse_batch_flag(const char* text);

}  // namespace peakrisk
