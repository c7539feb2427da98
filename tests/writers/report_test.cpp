// The report writer in-process, for counts that a real run could not reach
// in a test.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/writers/classic_files.hpp"

namespace {

using namespace peakrisk;

// Formats a report straight from made-up percentiles, with no simulation behind it, so n_inner can
// be as large as its type allows at no cost. Only n_outer sets the size of the matrix.
std::string report_of(std::int32_t n_outer, std::int32_t n_inner, std::time_t start,
                      std::time_t finish) {
  const owned_dmatrix pct(1, 6, 1, n_outer);
  // Both indices start at 1. Each row rises with j, as sorted results would, and the 1e-3 between
  // rows tells the columns of the table apart.
  for (std::int32_t k = 1; k <= 6; ++k)
    for (std::int32_t j = 1; j <= n_outer; ++j) pct[k][j] = k * 1e-3 + j * 4e-7;
  run_setup setup;
  setup.n_outer = n_outer;
  setup.n_inner = n_inner;
  setup.min_conc = 1.0;
  setup.max_conc = 2.0;
  std::vector<double> peaks;
  for (std::int32_t i = 1; i <= 36; ++i) peaks.push_back(i);
  setup.record = make_record(peaks, 3);
  run_record record;
  record.start_time = start;
  record.finish_time = finish;
  record.recorded_seed = 42;
  return report_file(setup, record, pct.get());
}

TEST(Report, TotalCountIsTheTrueProduct) {
  const std::time_t now = std::time(nullptr);
  // The product needs more than 32 bits, so a 32-bit multiplication would not give this text.
  const std::string text = report_of(1000, 2147483647, now, now);
  EXPECT_NE(text.find("\n Total Number of Monte Carlo Simulations:  2147483647000\n"),
            std::string::npos);
  // With 1000 realizations row i of the table shows column 25 i.
  EXPECT_NE(text.find("\n  0.025    1.01e-003"), std::string::npos) << text;
  // Row 39 shows column 975: 1e-3 + 975 * 4e-7 = 1.39e-3. The mean of j over 1 to 1000 is 500.5,
  // which adds 2.002e-4 to each row's base, hence 1.20e-003 and 2.20e-003.
  EXPECT_NE(text.find("\n  0.975    1.39e-003"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  Mean     1.20e-003   2.20e-003"), std::string::npos) << text;
}

TEST(Report, ComputationTimeInMinutes) {
  const std::time_t now = std::time(nullptr);
  // 90 seconds are 1.50 minutes.
  const std::string text = report_of(40, 11, now - 90, now);
  EXPECT_NE(text.find(" Computation Time (minutes):        1.50\n"), std::string::npos)
      << text;
}

TEST(Report, LabelsAsTheReaderFindsThem) {
  const std::string text = report_of(40, 11, 0, 60);
  for (const char* label : {start_label, finish_label, minutes_label, seed_label,
                            realizations_label, simulations_label}) {
    std::string padded = label;
    // Pads the label with blanks to the full column; the newline put before it in the search ties
    // it to the start of a line.
    padded.resize(report_label_width, ' ');
    EXPECT_NE(text.find("\n" + padded), std::string::npos) << label;
  }
}

TEST(Report, CalendarText) {
  // The length counts the closing newline: 24 characters and the line's end.
  const std::string text = calendar_text(std::time(nullptr));
  EXPECT_EQ(text.size(), 25u);
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
