// Fuzz target of the input readers: any bytes go through the card's three
// stages of items and the count of the words after them, as the set-up
// reads them, and through the site file's reader; a card that reads is also
// written as a site file and read back; and both forms go through the plan
// that every entrance shares. A refusal is an answer; a crash, a hang or a
// sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "peakrisk/engine/outputs.hpp"
#include "peakrisk/engine/plan.hpp"
#include "peakrisk/input/card.hpp"
#include "peakrisk/input/site.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peakrisk;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> keys;
  for (const output_row& row : output_table) keys.push_back(row.key);

  parse_batch_flag(text.c_str());
  card_text in{text, 0};
  card c;
  if (!read_names_and_counts(in, &c) && !read_parameters(in, &c) &&
      !read_record(in, &c)) {
    bool cut = false;
    const std::uint64_t more = count_remaining_words(in, &cut);
    trailing_items_note(more, cut);
    read_site(site_text(c.setup, c.peaks, keys, c.names, "fuzz.in"), "fuzz.toml", keys);
  }

  const outcome<site_file> s = read_site(text, "fuzz.toml", keys);
  if (s)
    for (std::size_t k = 0; k < keys.size(); ++k)
      site_place("fuzz.toml", *s, "outputs." + keys[k]);

  for (const char* name : {"fuzz.in", "fuzz.toml"}) {
    run_request request;
    request.input_text = text;
    request.input_name = name;
    outcome<run_plan> plan = plan_run(request);
    if (plan) check_output_names(*plan, plan->names, name);
  }
  return 0;
}
