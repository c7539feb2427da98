// The three files of a run: the dose-risk file, the percentile file and the
// summary report, each as the bytes to write.
#pragma once

#include <cstdint>
#include <string>

#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/run/family_years.hpp"
#include "peakrisk/run/nominal.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/writers/run_record.hpp"

namespace peakrisk {

// "dose, risk, probability", then line i of the sorted curve:
// "%12.6le %12.6le %9.6lf" with the dose, its risk and i / 1001.
std::string dose_risk_file(const nominal_curve& curve);

// The 999 lines of the row-sorted percentile matrix (rows 1..6, columns
// 1..n_outer): line g holds g/1000 and 1 - g/1000 ("%10.5lf %10.5lf") and
// the six values of column percentile_line_column(n_outer, g), each
// "  %10.4le".
std::string percentile_file(dmat sorted_pct, std::int32_t n_outer);

// The labels of the report's lines that a reader looks for (a run repeated
// from its report reads the starting time and the seed off them). Each is
// written padded with blanks to report_label_width, its value after it.
inline constexpr const char* start_label = " Starting Time:";
inline constexpr const char* finish_label = " Finishing Time:";
inline constexpr const char* minutes_label = " Computation Time (minutes):";
inline constexpr const char* seed_label = " Random Number Seed:";
inline constexpr const char* realizations_label = " Realizations:";
inline constexpr const char* simulations_label = " Simulations:";
inline constexpr const char* family_label = " Family of the Peaks:";
inline constexpr std::size_t report_label_width = 30;
// The starting time's value: calendar_text's form, without its line end.
inline constexpr const char* report_time_format = "%a %b %e %H:%M:%S %Y";

// The calendar text of t in local time, report_time_format and a line end.
std::string calendar_text(std::time_t t);

// The report's lines that follow from the set-up alone, after the seed line
// and up to the table: the counts, the sorted record with its mean and
// variance, and the allowed interval. A report of another input differs in
// them.
std::string report_setup_text(const run_setup& setup);

// The summary report: when the run ran and how long the nested simulation
// took, the seed and the counts, the sorted record with its statistics and
// the allowed interval, and the table of the percentile distributions (rows:
// 39 cumulative probabilities of uncertainty, PDFu; columns: the five risk
// percentiles and the mean risk, PDFv) with the mean of each column; a
// family run's counts of the resamples its rules touched (fits) after it.
// It ends without a final line break.
std::string report_file(const run_setup& setup, const run_record& record, dmat sorted_pct,
                        const resample_fit_counts* fits = nullptr);

}  // namespace peakrisk
