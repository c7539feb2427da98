// The summary report: when the run ran and how long the nested simulation
// took, the seed and the counts, the sorted record with its statistics and
// the allowed interval, and the table of the percentile distributions (rows:
// 39 cumulative probabilities of uncertainty, PDFu; columns: the five risk
// percentiles and the mean risk, PDFv) with the mean of each column.
#pragma once

#include <ctime>
#include <string>

#include "peakrisk/driver/run_state.hpp"
#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

// Rows of the table: row i shows the cumulative probability i/40.
inline constexpr std::int32_t n_table_rows = 39;

// Writes the report to state's report file from the row-sorted percentile
// matrix (rows 1..6, columns 1..n_outer) and the sorted peaks; sets the
// finish time. The report ends without a final line break and the file is
// left open.
void write_report(run_state_t* state, dmat pct, dvec peaks, double min_conc,
                  double max_conc);

// write_report on the program's run_state.
void write_report(dmat pct, dvec peaks, double min_conc, double max_conc);

// The calendar text of t in local time, "Www Mmm dd hh:mm:ss yyyy\n".
std::string calendar_text(std::time_t t);

}  // namespace peakrisk
