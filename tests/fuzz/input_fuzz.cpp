// Fuzz target of the input reader: any bytes as an input file go through the
// three stages of items and the count of the words after them, as the set-up
// reads them. A refusal is an answer; a crash, a hang or a sanitizer report
// is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "peakrisk/input/card.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peakrisk;
  const std::string text(reinterpret_cast<const char*>(data), size);
  parse_batch_flag(text.c_str());
  card_text in{text, 0};
  card c;
  if (read_names_and_counts(in, &c).empty() && read_parameters(in, &c).empty() &&
      read_record(in, &c).empty()) {
    bool cut = false;
    const std::uint64_t more = count_remaining_words(in, &cut);
    trailing_items_note(more, cut);
  }
  return 0;
}
