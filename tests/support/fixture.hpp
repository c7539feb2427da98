// A small input of the program and the console echo it must give.
#pragma once

#include <string>
#include <vector>

namespace peakrisk_test {

// The 49 items of the fixture: 501 x 11 simulations, the record in
// descending order.
std::vector<std::string> fixture_items();

// The same with other counts: items 5 and 6, n_outer and n_inner.
std::vector<std::string> fixture_items(int outer, int inner);

enum class layout { customary, one_line, one_per_line };

// The items joined as an input file.
std::string input_text(const std::vector<std::string>& items,
                       layout style = layout::customary);

// The console output of the set-up for the fixture in batch mode: the mode
// line and echo blocks A, B and C. The values were checked by hand against
// the record (mean 16.944, variance 128.378 by an independent computation).
extern const char* const fixture_batch_echo;

// The note on standard error of a run with n_inner simulations per
// realization, too few to resolve its 5th and 95th percentiles (as the
// fixture's 11).
std::string inner_note(int n_inner);

}  // namespace peakrisk_test
