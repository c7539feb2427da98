/*
 * Prints the run's settings to standard output in three blocks, reading run_setup without changing
 * it. The blocks belong in the order a, b, c: block a ends with the heading and rule under which
 * block b puts its figures. The peak table takes its stream as an argument, so it can be written
 * elsewhere as well.
 */
#include "peakrisk/driver/echo.hpp"

namespace peakrisk {

namespace {

// Starts with the line break instead of ending with one, like most strings here, so each piece of
// output closes the line before it.
const char* const echo_rule = "\n -----------------------------------------------";

}  // namespace

void write_peak_table(std::FILE* out, dvec peaks) {
  for (long r = 1; r <= 12; ++r) {
    // peaks is indexed from 1: row 1 prints entries 1 to 3 and row 12 entries 34 to 36, so it must
    // reach index 36.
    const auto a = static_cast<std::int32_t>(3 * r - 2);
    std::fprintf(out, "\n %4ld %8.3lf     %4ld %8.3lf     %4ld %8.3lf", 3 * r - 2,
                 peaks[a], 3 * r - 1, peaks[a + 1], 3 * r, peaks[a + 2]);
  }
}

void echo_block_a(const run_setup& setup) {
  // The title goes through %s, so a percent sign in it prints literally.
  std::printf("\n %s", setup.title.c_str());
  std::printf("%s", echo_rule);
  std::printf("\n User-specified Output Files:");
  std::printf("\n      %s", setup.dose_risk_name.c_str());
  std::printf("\n      %s", setup.percentile_name.c_str());
  std::printf("\n      %s", setup.report_name.c_str());
  std::printf("\n User-specified Simulations");
  std::printf("%s", echo_rule);
  std::printf("\n     %5ld outer realizations", static_cast<long>(setup.n_outer));
  std::printf("\n     %5ld inner simulations\n", static_cast<long>(setup.n_inner));
  std::printf("\n Dose-Response Parameters");
  std::printf("%s", echo_rule);
}

void echo_block_b(const run_setup& setup) {
  std::printf("\n   Slope,SE(slope)           %9.5lf %9.5lf", setup.slope,
              setup.slope_se);
  std::printf("\n   Intercept, SE(intercept)  %9.5lf %9.5lf", setup.intercept,
              setup.intercept_se);
  std::printf("\n   Rho                       %9.5lf\n", setup.rho);
}

void echo_block_c(const run_setup& setup) {
  std::printf("\n Yearly Peak Concentrations");
  std::printf("%s", echo_rule);
  write_peak_table(stdout, setup.peaks.get());
  std::printf("\n\n Sample mean, var:             %9.3lf %9.3lf", setup.peak_mean,
              setup.peak_variance);
  std::printf("\n Minimum allowed concentration %9.3lf", setup.min_conc);
  std::printf("\n Maximum allowed concentration %9.3lf\n\n", setup.max_conc);
}

}  // namespace peakrisk
