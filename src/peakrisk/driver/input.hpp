// Checked reading of the input file's items.
//
// The file is a sequence of white-space-separated words; line breaks carry no
// meaning. Each reader takes the next word and checks it against what the
// item must be; a missing or malformed item ends the run through fatal_error
// with a message that names the item by number and name. Words are read at
// any length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace peakrisk {

// The next word, or "input item N (name) is missing".
std::string read_word_item(std::FILE* in, int item, const char* name);

// The next word as a signed 32-bit whole number (decimal, optional sign).
std::int32_t read_count_item(std::FILE* in, int item, const char* name);

// The next word as a finite double; nan and inf are refused.
double read_number_item(std::FILE* in, int item, const char* name);

// The batch flag's conversion: leading white space skipped, an optional sign,
// decimal digits up to the first non-digit; text without leading digits gives
// 0. Values beyond the 32-bit range saturate instead of overflowing.
std::int32_t parse_batch_flag(const char* text);

}  // namespace peakrisk
