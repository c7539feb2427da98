/*
 * Builds the answers for a batch run as a list of strings, joins them into input text in a chosen
 * layout, and holds texts expected in return. Position carries the meaning: 13 settings come
 * first, then 36 peaks. The overload with counts overwrites positions 4 and 5 and input_text finds
 * its pairs by index, so an inserted setting shifts both. The expected echo belongs to the
 * unchanged items and has to follow any edit of them.
 */
#include "support/fixture.hpp"

namespace peakrisk_test {

// The numbers stay strings so that they enter the input exactly as typed. The intercept and its
// error come before the slope and its error, the reverse of the order in the echo.
std::vector<std::string> fixture_items() {
  std::vector<std::string> items = {"Benzene_Site_A",
                                    "dose.txt",
                                    "pct.txt",
                                    "report.txt",
                                    "501",
                                    "11",
                                    "-5.0",
                                    "0.8",
                                    "2.0",
                                    "0.3",
                                    "-0.5",
                                    "0.1",
                                    "1000"};
  // Largest first, while the echo lists them in ascending order: 41.5 is the first peak here and
  // number 36 there.
  const char* peaks[36] = {"41.5", "38.2", "36.0", "33.1", "30.7", "29.9", "28.4", "27.0",
                           "25.6", "24.8", "23.3", "22.1", "21.7", "20.2", "19.5", "18.8",
                           "17.4", "16.9", "15.3", "14.6", "13.2", "12.8", "11.1", "10.5",
                           "9.7",  "8.4",  "7.9",  "6.3",  "5.8",  "4.6",  "3.9",  "3.2",
                           "2.7",  "2.1",  "1.6",  "1.2"};
  for (const char* p : peaks) items.push_back(p);
  return items;
}

std::vector<std::string> fixture_items(int outer, int inner) {
  auto items = fixture_items();
  items[4] = std::to_string(outer);
  items[5] = std::to_string(inner);
  return items;
}

std::string input_text(const std::vector<std::string>& items, layout style) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += items[i];
    // These items share a line with their successor in the paired layout: 4 with 5 (the two
    // counts), 6 with 7, 8 with 9, and 11 with 12. Item 10, rho, stands alone.
    const bool pair_first = (i == 4 || i == 6 || i == 8 || i == 11);
    // The separator follows every item, the last included, so the one-line text ends in a space
    // and has no newline at all.
    if (style == layout::one_line)
      text += ' ';
    else if (style == layout::one_per_line || !pair_first)
      text += '\n';
    else
      text += ' ';
  }
  return text;
}

// Line breaks stand at the start of each piece, so the text opens with one, and column padding
// counts. The mean follows from the peaks: they sum to 610.0, and 610.0 / 36 = 16.944.
const char* const fixture_batch_echo =
    "\n Program in Batch Mode\n"
    "\n Benzene_Site_A"
    "\n -----------------------------------------------"
    "\n User-specified Output Files:"
    "\n      dose.txt"
    "\n      pct.txt"
    "\n      report.txt"
    "\n User-specified Simulations"
    "\n -----------------------------------------------"
    "\n       501 outer realizations"
    "\n        11 inner simulations\n"
    "\n Dose-Response Parameters"
    "\n -----------------------------------------------"
    "\n   Slope,SE(slope)             2.00000   0.30000"
    "\n   Intercept, SE(intercept)   -5.00000   0.80000"
    "\n   Rho                        -0.50000\n"
    "\n Yearly Peak Concentrations"
    "\n -----------------------------------------------"
    "\n    1    1.200        2    1.600        3    2.100"
    "\n    4    2.700        5    3.200        6    3.900"
    "\n    7    4.600        8    5.800        9    6.300"
    "\n   10    7.900       11    8.400       12    9.700"
    "\n   13   10.500       14   11.100       15   12.800"
    "\n   16   13.200       17   14.600       18   15.300"
    "\n   19   16.900       20   17.400       21   18.800"
    "\n   22   19.500       23   20.200       24   21.700"
    "\n   25   22.100       26   23.300       27   24.800"
    "\n   28   25.600       29   27.000       30   28.400"
    "\n   31   29.900       32   30.700       33   33.100"
    "\n   34   36.000       35   38.200       36   41.500"
    "\n\n Sample mean, var:                16.944   128.378"
    "\n Minimum allowed concentration     0.100"
    "\n Maximum allowed concentration  1000.000\n\n";

// Only the leading count varies; the 142 is fixed text, so the note suits counts below it, such as
// the fixture's 11.
std::string inner_note(int n_inner) {
  return std::to_string(n_inner) +
         " simulations per realization do not resolve its 5th and 95th percentiles "
         "(their "
         "95 % intervals reach its smallest and largest year); from 142 simulations on "
         "they "
         "do\n";
}

}  // namespace peakrisk_test
