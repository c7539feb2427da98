/*
 * Writes the summary report to the state's report file and fills in the run's finish time on the
 * way. The text goes out strictly in print order: times and counts, the sorted peaks with their
 * mean and variance, then a table with one row per cumulative probability and one column per
 * statistic, closed by a row of column means. The percentile matrix is only read, and its rows
 * must already be sorted, because a table cell is a lookup by rank.
 */
#include "peakrisk/driver/report.hpp"

#include <cstdint>
#include <cstdio>

#include "peakrisk/analysis/order_statistics.hpp"
#include "peakrisk/driver/echo.hpp"
#include "peakrisk/driver/format.hpp"
#include "peakrisk/driver/run_record.hpp"
#include "peakrisk/driver/run_state.hpp"
#include "peakrisk/driver/simulation.hpp"
#include "peakrisk/numeric/moment.hpp"

namespace peakrisk {

// Both the format and the fallback end in a line break, so the lines that print this text add none
// of their own.
std::string calendar_text(std::time_t t) {
  const std::string text = local_time_text(t, "%a %b %e %H:%M:%S %Y\n");
  return text.empty() ? "(unknown time)\n" : text;
}

void write_report(dmat pct, dvec peaks, double min_conc, double max_conc) {
  write_report(&run_state, pct, peaks, min_conc, max_conc);
}

void write_report(run_state_t* state, dmat pct, dvec peaks, double min_conc,
                  double max_conc) {
  // Taken before anything is printed, since the elapsed minutes below and later users of
  // run_seconds depend on it.
  state->finish_time = std::time(nullptr);
  double mean = 0.0, variance = 0.0;
  // Computed from the peaks passed in, not copied from the peak_mean and peak_variance of the
  // set-up.
  moment(peaks, n_peaks, &mean, &variance);

  const std::int32_t n_outer = state->setup.n_outer;
  const std::int32_t n_inner = state->setup.n_inner;
  // Each time taken as an unsigned 32-bit count of seconds.
  const double minutes =
      (static_cast<double>(static_cast<std::uint32_t>(state->finish_time)) -
       static_cast<double>(static_cast<std::uint32_t>(state->start_time))) /
      60.0;
  std::FILE* out = state->report;
  std::fprintf(out, "Summary Statistics\n");
  std::fprintf(out, "---------------------------------------------------------\n");
  std::fprintf(out, " Starting Time:               %s",
               calendar_text(state->start_time).c_str());
  std::fprintf(out, " Finishing Time:              %s",
               calendar_text(state->finish_time).c_str());
  // A start of 1000 and a finish of 1090 give 90 / 60, printed as 1.50.
  std::fprintf(out, " Computation Time (minutes):  %10.2f\n", minutes);
  std::fprintf(out, " Random Number Seed:          %10ld\n",
               static_cast<long>(state->recorded_seed));
  std::fprintf(out, " Realizations:                %10ld\n", static_cast<long>(n_outer));
  std::fprintf(out, " Simulations:                 %10ld\n", static_cast<long>(n_inner));
  // The true product: it may exceed the 32-bit range.
  std::fprintf(out, " Total Number of Monte Carlo Simulations:  %lld\n",
               static_cast<long long>(n_inner) * n_outer);
  std::fprintf(out, "\n\n Sorted Peak Concentrations");
  std::fprintf(out, "\n -------------------------------------------------");
  write_peak_table(out, peaks);
  std::fprintf(out, "\n\n Sample mean, var:    %9.3lf %9.3lf", mean, variance);
  std::fprintf(out, "\n Minimum allowed con. %9.3lf", min_conc);
  std::fprintf(out, "\n Maximum allowed con. %9.3lf\n", max_conc);
  std::fprintf(out, "\n                                        PDFv");
  std::fprintf(out, "\n  PDFu");
  // The levels are read from index 1, in the same order as matrix rows 1 to 5; the last row, the
  // mean risk, gets its heading as plain text.
  for (int k = 1; k <= 5; ++k) std::fprintf(out, "   %9.3lf", percentile_levels[k]);
  std::fprintf(out, "      Mean");
  std::fprintf(out,
               "\n  ---------------------------------------------------------------------"
               "--------\n");
  for (std::int32_t i = 1; i <= n_table_rows; ++i) {
    std::fprintf(out, "%7.3lf ", i / 40.0);
    // The probability is handed over as the integer pair i and 40. Row i = 20 stands for 20/40, so
    // it prints 0.500 and picks the column of the median. The rank depends only on n_outer and i,
    // so one c serves every statistic in the row.
    const auto c = static_cast<std::int32_t>(quantile_rank(n_outer, {i, 40}));
    for (std::int32_t k = 1; k <= n_statistics; ++k) {
      std::fputs("   ", out);
      write_exponent(out, pct[k][c], 8, 2);
    }
    std::fputc('\n', out);
  }
  std::fprintf(out, "\n  Mean  ");
  for (std::int32_t k = 1; k <= n_statistics; ++k) {
    double row_mean = 0.0, row_variance = 0.0;
    // Sorting a row does not change which values it holds, so this is also the mean over the
    // realizations in their drawn order.
    moment(pct[k], n_outer, &row_mean, &row_variance);
    std::fputs("   ", out);
    write_exponent(out, row_mean, 8, 2);
  }
}

}  // namespace peakrisk
