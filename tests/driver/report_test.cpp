// The report writer in-process, for counts that a real run could not reach
// in a test.
#include "peakrisk/driver/report.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "peakrisk/driver/run_state.hpp"
#include "support/process.hpp"

namespace {

using namespace peakrisk;

// Writes a report on made-up results and returns its text. The report is closed before it is read
// back, so that buffered text has reached the file.
std::string write_to_file(const peakrisk_test::scratch_dir& dir, std::int32_t n_outer,
                          std::int32_t n_inner, std::time_t start) {
  dmat pct = dmatrix(1, 6, 1, n_outer);
  // Each row rises with j in steps of 4e-7, so a printed cell shows which column it came from: row
  // 1, column 25 holds 1e-3 + 25 * 4e-7 = 1.01e-3.
  for (std::int32_t k = 1; k <= 6; ++k)
    for (std::int32_t j = 1; j <= n_outer; ++j) pct[k][j] = k * 1e-3 + j * 4e-7;
  dvec peaks = dvector(1, 36);
  for (std::int32_t i = 1; i <= 36; ++i) peaks[i] = i;
  run_state_t state;
  state.setup.n_outer = n_outer;
  state.setup.n_inner = n_inner;
  state.start_time = start;
  state.recorded_seed = 42;
  state.report = std::fopen(dir.file("report.txt").c_str(), "w");
  write_report(&state, pct, peaks, 1.0, 2.0);
  std::fclose(state.report);
  free_dvector(peaks, 1, 36);
  free_dmatrix(pct, 1, 6, 1, n_outer);
  return dir.read("report.txt");
}

// The product 1000 * 2147483647 does not fit in 32 bits.
TEST(Report, TotalCountIsTheTrueProduct) {
  peakrisk_test::scratch_dir dir;
  const std::string text = write_to_file(dir, 1000, 2147483647, std::time(nullptr));
  EXPECT_NE(text.find("\n Total Number of Monte Carlo Simulations:  2147483647000\n"),
            std::string::npos);
  // With 1000 realizations row i of the table shows column 25 i.
  EXPECT_NE(text.find("\n  0.025    1.01e-003"), std::string::npos) << text;
  // Row 39 shows column 975: 1e-3 + 975 * 4e-7 = 1.39e-3.
  EXPECT_NE(text.find("\n  0.975    1.39e-003"), std::string::npos) << text;
  // The mean of j over 1..1000 is 500.5, which adds 2.002e-4 to k * 1e-3.
  EXPECT_NE(text.find("\n  Mean     1.20e-003   2.20e-003"), std::string::npos) << text;
}

TEST(Report, ComputationTimeInMinutes) {
  peakrisk_test::scratch_dir dir;
  // 90 seconds before now; the clock may tick once while the report is written.
  const std::string text = write_to_file(dir, 40, 11, std::time(nullptr) - 90);
  // 90 / 60 prints as 1.50 and 91 / 60 as 1.52.
  const bool ninety =
      text.find(" Computation Time (minutes):        1.50\n") != std::string::npos;
  const bool ninety_one =
      text.find(" Computation Time (minutes):        1.52\n") != std::string::npos;
  EXPECT_TRUE(ninety || ninety_one) << text;
}

TEST(Report, CalendarText) {
  const std::string text = calendar_text(std::time(nullptr));
  // The length of ctime's text, newline included.
  EXPECT_EQ(text.size(), 25u);
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
