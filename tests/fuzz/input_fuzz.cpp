// Fuzz target of the input reader: any bytes as an input file go through the
// three stages of items and the count of the words after them, as the set-up
// reads them. A refusal is an answer; a crash, a hang or a sanitizer report
// is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "peakrisk/driver/input.hpp"
#include "peakrisk/driver/run_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peakrisk;
  std::string text(reinterpret_cast<const char*>(data), size);
  parse_batch_flag(text.c_str());
  text.push_back('\0');  // fmemopen needs at least one byte; the NUL reads as data
  std::FILE* in = fmemopen(text.data(), text.size(), "r");
  if (in == nullptr) return 0;
  run_setup setup;
  if (read_names_and_counts(in, &setup).empty() && read_parameters(in, &setup).empty() &&
      read_record(in, &setup).empty()) {
    bool cut = false;
    const std::uint64_t more = count_remaining_words(in, &cut);
    trailing_items_note(more, cut);
  }
  std::fclose(in);
  return 0;
}
