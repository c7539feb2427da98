/*
 * Builds the dose-risk file, the percentile file and the summary report as strings; writing them
 * out is left to the caller. Each function appends fixed-width fields line by line to one string,
 * reading vectors and matrices that are indexed from 1. The percentile file and the report pick
 * columns out of the same matrix, whose rows must already be sorted, one row for each statistic.
 * The report puts the times and the seed first, then takes the part that depends on the set-up
 * alone from report_setup_text, then adds the table.
 */
#include "peakrisk/writers/classic_files.hpp"

#include "peakrisk/analysis/order_statistics.hpp"
#include "peakrisk/numeric/moment.hpp"
#include "peakrisk/run/statistics.hpp"
#include "peakrisk/run/text.hpp"
#include "peakrisk/writers/echo.hpp"
#include "peakrisk/writers/format.hpp"

namespace peakrisk {

namespace {

// Pads to 30 characters: " Random Number Seed:" has 20 and gets 10 blanks. The test comes before
// the subtraction because the lengths are unsigned and a longer label would wrap round to a huge
// count.
void append_label(std::string& t, const char* label) {
  t += label;
  const std::size_t used = std::char_traits<char>::length(label);
  if (used < report_label_width) t.append(report_label_width - used, ' ');
}

}  // namespace

// Ends with a line break in either case, so callers add none.
std::string calendar_text(std::time_t t) {
  const std::string text = local_time_text(t, report_time_format);
  return text.empty() ? "(unknown time)\n" : text + "\n";
}

std::string dose_risk_file(const nominal_curve& curve) {
  const dvec doses = curve.doses.get(), risks = curve.risks.get();
  std::string t = "dose, risk, probability\n";
  // A line takes 12 + 1 + 12 + 1 + 9 + 1 = 36 characters; 38 leaves a little room. A longer line
  // costs a reallocation, nothing else.
  t.reserve(static_cast<std::size_t>(n_nominal) * 38 + t.size());
  for (std::int32_t i = 1; i <= n_nominal; ++i) {
    append_exponent(t, doses[i], 12, 6);
    t += ' ';
    append_exponent(t, risks[i], 12, 6);
    t += ' ';
    append_fixed(t, i / 1001.0, 9, 6);
    t += '\n';
  }
  return t;
}

std::string percentile_file(dmat pct, std::int32_t n_outer) {
  std::string t;
  // A line takes 21 characters for the two probabilities, 12 for each of six statistics and a line
  // break: 94.
  t.reserve(static_cast<std::size_t>(n_percentile_lines) * 96);
  for (std::int32_t g = 1; g <= n_percentile_lines; ++g) {
    const double q = g / 1000.0;
    // One column serves the whole line. Each row of the matrix is sorted by itself, so the values
    // side by side share a rank and need not come from the same realization.
    const std::int32_t index = percentile_line_column(n_outer, g);
    append_fixed(t, q, 10, 5);
    t += ' ';
    append_fixed(t, 1.0 - q, 10, 5);
    for (const statistic k : every_statistic) {
      t += "  ";
      append_exponent(t, pct[row_of(k)][index], 10, 4);
    }
    t += '\n';
  }
  return t;
}

std::string report_setup_text(const run_setup& setup) {
  const std::int32_t n_outer = setup.n_outer;
  const std::int32_t n_inner = setup.n_inner;
  std::string t;
  append_label(t, realizations_label);
  // The cast makes the argument match %ld, which a 32-bit integer need not do in a variable
  // argument list.
  append_printf(t, "%10ld\n", static_cast<long>(n_outer));
  append_label(t, simulations_label);
  append_printf(t, "%10ld\n", static_cast<long>(n_inner));
  // The true product: it may exceed the 32-bit range.
  append_printf(t, " Total Number of Monte Carlo Simulations:  %lld\n",
                static_cast<long long>(n_inner) * n_outer);
  t += "\n\n Sorted Peak Concentrations";
  t += "\n -------------------------------------------------";
  append_peak_table(t, setup.record);
  append_printf(t, "\n\n Sample mean, var:    %9.3lf %9.3lf", setup.record.mean,
                setup.record.variance);
  append_printf(t, "\n Minimum allowed con. %9.3lf", setup.min_conc);
  append_printf(t, "\n Maximum allowed con. %9.3lf\n", setup.max_conc);
  if (family_run(setup)) {
    // A family run's own lines: a default run's report has none of them.
    const family_fit fit = record_family_years(setup).fit;
    const family_row& row = row_of(setup.model);
    append_label(t, family_label);
    t += std::string(row.name) + "\n";
    append_label(t, " Fitted to the record:");
    // The names come from the family's row and the values from the fit, matched by position, as in
    // "name value, name value".
    for (std::int32_t p = 0; p < row.n_parameters; ++p)
      t += std::string(p == 0 ? "" : ", ") + row.parameters[p] + " " +
           shortest_text(fit.parameters[p]);
    if ((fit.flags & fit_shape_at_bound) != 0) t += " (shape held at its bound)";
    t += "\n";
  }
  return t;
}

// Needs each row of pct sorted over columns 1 to n_outer, since the table reads quantiles by rank.
// With fits null the report ends at the row of means.
std::string report_file(const run_setup& setup, const run_record& record, dmat pct,
                        const resample_fit_counts* fits) {
  const std::int32_t n_outer = setup.n_outer;
  // Each time taken as an unsigned 32-bit count of seconds.
  const double minutes =
      (static_cast<double>(static_cast<std::uint32_t>(record.finish_time)) -
       static_cast<double>(static_cast<std::uint32_t>(record.start_time))) /
      60.0;
  std::string t = "Summary Statistics\n";
  t += "---------------------------------------------------------\n";
  append_label(t, start_label);
  t += calendar_text(record.start_time);
  append_label(t, finish_label);
  t += calendar_text(record.finish_time);
  append_label(t, minutes_label);
  append_printf(t, "%10.2f\n", minutes);
  append_label(t, seed_label);
  append_printf(t, "%10ld\n", static_cast<long>(record.recorded_seed));
  t += report_setup_text(setup);
  t += "\n                                        PDFv";
  t += "\n  PDFu";
  // The headings come from percentile_levels and then "Mean", the values below from
  // every_statistic; the two orders must agree or the figures stand under the wrong heading.
  for (const double level : percentile_levels) append_printf(t, "   %9.3lf", level);
  t += "      Mean";
  t += "\n  ---------------------------------------------------------------------"
       "--------\n";
  for (std::int32_t i = 1; i <= n_table_rows; ++i) {
    append_printf(t, "%7.3lf ", i / 40.0);
    // Row i is the probability i / 40, from 0.025 to 0.975; the fraction is passed as two
    // integers, so no rounding of i / 40.0 enters the rank.
    const auto c = static_cast<std::int32_t>(quantile_rank(n_outer, {i, 40}));
    for (const statistic k : every_statistic) {
      t += "   ";
      append_exponent(t, pct[row_of(k)][c], 8, 2);
    }
    t += '\n';
  }
  t += "\n  Mean  ";
  for (const statistic k : every_statistic) {
    double row_mean = 0.0, row_variance = 0.0;
    // Taken over all n_outer values, not over the 39 rows printed. The variance comes with the
    // call and is not shown.
    moment(pct[row_of(k)], n_outer, &row_mean, &row_variance);
    t += "   ";
    append_exponent(t, row_mean, 8, 2);
  }
  if (fits != nullptr) {
    const std::string of = " of " + std::to_string(fits->realizations);
    t += "\n\n Resamples fitted by maximum likelihood, each drawn from its own fit\n"
         " truncated to the allowed interval, except:";
    if (setup.model == family::gev)
      t += "\n   shape held at -1/2 or 1/2:             " +
           std::to_string(fits->shape_at_bound) + of;
    t += "\n   not fittable (the record's fit drawn): " +
         std::to_string(fits->unfittable) + of;
    t += "\n   no probability in the interval (the record's fit drawn): " +
         std::to_string(fits->interval_empty) + of;
    // Unlike the counts above, which are printed even at 0, this line appears only when there is
    // something to tell.
    if (fits->not_converged > 0)
      t += "\n   not converged (the best point found drawn): " +
           std::to_string(fits->not_converged) + of;
  }
  return t;
}

}  // namespace peakrisk
