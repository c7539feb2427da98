// The HTML report's sections on whether the record fits each family
// (its table and probability plots) and whether it is steady (its trend).
#include <algorithm>

#include "peakrisk/numeric/select.hpp"
#include "peakrisk/writers/internal/html_page.hpp"

namespace peakrisk {

namespace {

// "a (se)" for each parameter of a fitted row.
std::string parameters_cell(const record_fit_row& row) {
  // An unfitted row returns before any estimate is read, and the empirical tail reads row.tail,
  // the other families row.fit.
  const family_row& names = row_of(row.id);
  if (!row.fitted) return "cannot be fitted";
  if (row.id == family::empirical_tail)
    return "threshold " + plain(row.tail.threshold, 4) + ", scale " +
           plain(row.tail.scale, 4);
  std::string t;
  for (std::int32_t p = 0; p < names.n_parameters; ++p) {
    // Index 2 is the GEV's shape, the only parameter that can be held at a bound.
    const bool held =
        row.id == family::gev && p == 2 && (row.fit.flags & fit_shape_at_bound) != 0;
    t += std::string(p == 0 ? "" : ", ") + names.parameters[p] + " " +
         plain(row.fit.parameters[p], 4);
    // A held parameter shows the remark in place of a standard error. When the errors as a whole
    // are not available, the estimate stands alone with no brackets.
    if (held)
      t += " (held at its bound)";
    else if (row.errors.ok)
      t += " (" + plain(row.errors.se[p], 2) + ")";
  }
  return t;
}

// Writes an en dash where has is false. The value is still evaluated by the caller and then
// ignored.
std::string number_cell(bool has, double v, int digits) {
  return "<td>" + (has ? plain(v, digits) : std::string("\u2013")) + "</td>";
}

// One probability plot: the record's order statistics against the fitted
// quantiles at (i - 1/2)/n, with the bootstrap's pointwise 95 % envelope.
void probability_plot(std::string* h, const run_setup& s, const record_fit_row& row,
                      const std::string& units) {
  // Needs a fitted row with bootstrap samples, which record_fits_section checks before calling,
  // and at least one peak, since front() and back() are read below.
  const bootstrap_result& b = row.bootstrap;
  const bool tail = row.id == family::empirical_tail;
  // Peaks are numbered from 1. With n = 30 and a tail of 5, first is 26 and the plot shows the
  // five peaks 26 to 30; for other families it shows all 30.
  const std::int32_t n = s.record.n, first = tail ? n - s.record.tail + 1 : 1;
  const dvec x = s.record.x();
  const std::vector<double> peaks(&x[first], &x[n] + 1);
  // The peaks ascend, so the first and last are their extremes.
  double lo = peaks.front(), hi = peaks.back();
  // The range is widened by the fitted values and the envelope, which can reach beyond the peaks,
  // so that nothing is drawn outside the frame.
  for (const auto* v : {&b.fitted, &b.lower, &b.upper})
    for (const double e : *v) {
      lo = std::min(lo, e);
      hi = std::max(hi, e);
    }
  // The family's name keeps the ids of the plots on one page apart.
  const std::string id = std::string("chart-pp-") + row_of(row.id).name;
  // Both axes get the same limits, so that a perfect fit falls on the line from corner to corner.
  const chart c = make_chart(id, 320, 290, 56, 12, 28, 46, lo, hi, false, lo, hi, false);
  open_svg(h, c,
           std::string("Probability plot of the record against the ") +
               row_of(row.id).name + " fit");
  draw_axes(h, c, std::string("fitted quantile") + (units.empty() ? "" : ", " + units),
            tail ? "largest peaks" : "recorded peaks");
  // SVG paints in the order written: the band goes first so that the dashed line and the points
  // stay visible over it. Both edges of the band use the fitted quantiles as their horizontal
  // positions.
  draw_band(h, c, b.fitted, b.lower, b.fitted, b.upper,
            "fill=\"#c6dbef\" stroke=\"none\"");
  const std::vector<double> diagonal = {lo, hi};
  draw_line(h, c, diagonal, diagonal, "stroke=\"#888\" stroke-dasharray=\"4 3\"");
  draw_points(h, c, b.fitted, peaks, 3.0, "fill=\"#6a3d9a\"");
  draw_text(h, c.left + 4, 18.0, row_of(row.id).name,
            "font-size=\"13\" font-weight=\"bold\"");
  close_svg(h);
}

// What a family run's rules did to its resamples, as a sentence after the
// family's name; empty for empirical-tail.
std::string resample_fits_text(const decision_findings& d) {
  // With nothing to report the caller's sentence simply ends at the family's name. Otherwise the
  // text opens with a space, because it is joined directly after that full stop.
  if (!d.resample_fits) return {};
  const resample_fit_counts& c = *d.resample_fits;
  const std::string of = " of the " + std::to_string(c.realizations) + " resamples";
  std::string t =
      " Each realization fitted its resample and drew its years from that fit "
      "truncated to the allowed interval";
  std::vector<std::string> parts;
  // The shape's bound is mentioned for the GEV alone. The counts of unfittable resamples and empty
  // intervals are stated even when zero, non-convergence only when it happened, so there are two
  // to four parts.
  if (d.model == family::gev)
    parts.push_back("the shape was held at its bound \u2212\u00bd or \u00bd in " +
                    std::to_string(c.shape_at_bound) + of);
  parts.push_back(std::to_string(c.unfittable) + of +
                  " could not be fitted, and drew from the record's own fit");
  parts.push_back(std::to_string(c.interval_empty) + of +
                  " gave the interval no probability, and drew from the record's fit");
  if (c.not_converged > 0)
    parts.push_back(std::to_string(c.not_converged) + of +
                    " did not converge, and drew from the best point found");
  t += ": ";
  // Two parts read "a; and b", three read "a; b; and c". The first part is tested first, so it
  // gets no separator.
  for (std::size_t k = 0; k < parts.size(); ++k)
    t += (k == 0 ? "" : (k + 1 == parts.size() ? "; and " : "; ")) + parts[k];
  return t + ".";
}

}  // namespace

void record_fits_section(std::string* h, section_heading& heading, const run_setup& s,
                         const decision_findings& d, const std::string& units) {
  // Leaves before the heading is opened, so an empty list puts no stray heading in the page.
  if (d.record_fits.empty()) return;
  heading.open("record-fits", "Whether it fits: the record under every family");
  // o and h are the same string: text added through o and drawings added through h land in the
  // order of the statements.
  std::string& o = *h;
  o += "<p>The record fitted by maximum likelihood by each family (standard errors, "
       "from the observed information, in brackets), its log-likelihood, AIC and BIC, "
       "and the Kolmogorov-Smirnov (KS), Cram\u00e9r-von Mises (CvM) and "
       "Anderson-Darling (AD) statistics at the estimates, with the AD p-value by a "
       "parametric bootstrap of " +
       std::to_string(record_fit_samples) +
       " samples from the fit, each refitted. This run draws its years from <b>" +
       std::string(row_of(d.model).name) + "</b>." + resample_fits_text(d) + "</p>\n";
  // The nine headings must stay in step with the nine cells that each row writes below.
  o += "<table id=\"record-fits\">\n<tr><th class=\"text\">family</th><th "
       "class=\"text\">estimates (standard errors)</th><th>log-likelihood</th><th>AIC</"
       "th><th>BIC</th><th>KS</th><th>CvM</th><th>AD</th><th>AD p</th></tr>\n";
  for (const record_fit_row& row : d.record_fits) {
    const bool tail = row.id == family::empirical_tail;
    // The p-value needs the bootstrap, while the other statistics need only the fit.
    const bool tested = row.fitted && row.bootstrap.samples > 0;
    const std::string name = row_of(row.id).name;
    o += "<tr><td class=\"text\">" +
         (row.id == d.model ? "<b>" + name + "</b> (this run)" : name) +
         "</td><td class=\"text\">" + esc(parameters_cell(row)) + "</td>" +
         number_cell(row.fitted, tail ? row.tail.log_likelihood : row.fit.log_likelihood,
                     5) +
         number_cell(row.fitted && !tail, row.aic, 5) +
         number_cell(row.fitted && !tail, row.bic, 5) +
         number_cell(row.fitted, row.statistics.ks, 3) +
         number_cell(row.fitted, row.statistics.cvm, 3) +
         number_cell(row.fitted, row.statistics.ad, 3) +
         number_cell(tested, row.bootstrap.ad_p, 3) + "</tr>\n";
  }
  o += "</table>\n";
  // The paragraph below describes empirical-tail from the first row, so that family must stay
  // first in record_fits.
  const record_fit_row& tail = d.record_fits.front();
  o += "<p>For empirical-tail the body, the straight lines between the sorted peaks, "
       "passes through the record by construction, so a test of it could not fail: "
       "what can fail is its exponential tail, so its row tests the " +
       std::to_string(tail.tail.k) +
       " largest peaks against the tail (the log-likelihood is of their excesses over "
       "the threshold; no standard errors, AIC or BIC, since the body has no parameter "
       "count to compare). The tail's scale, " +
       plain(tail.tail.scale, 4) +
       ", makes the fitted mean equal the record's mean; it is not the exponential fit "
       "to the excesses, whose scale, their mean, is " +
       plain(tail.tail.mean_excess, 4) + ".</p>\n";
  o += "<figure>\n<div class=\"pair\">\n";
  // Rows without a bootstrap have no envelope and get no plot, though they keep their line in the
  // table.
  for (const record_fit_row& row : d.record_fits)
    if (row.fitted && row.bootstrap.samples > 0) probability_plot(h, s, row, units);
  o += "</div>\n<figcaption>Each family: the recorded peaks sorted against the fitted "
       "quantiles at (<i>i</i> \u2212 \u00bd)/<i>n</i>, with the pointwise 95 % envelope "
       "of the parametric bootstrap's samples (blue); points outside it, or a run of "
       "them on one side of the dashed line, say the family does not fit. For "
       "empirical-tail only the largest peaks, against the exponential tail."
       "</figcaption>\n</figure>\n</section>\n";
}

void trend_section(std::string* h, section_heading& heading, const run_record& r,
                   const decision_findings& d) {
  // A record without a trend result gets no section at all; a result that is not defined still
  // gets its figure.
  if (!d.trend) return;
  const trend_result& t = *d.trend;
  heading.open("trend", "Whether the record is steady: its trend");
  std::string& o = *h;
  // Peak i belongs to year i, so both lists must have the same length, and there must be at least
  // one entry for the minima and maxima to exist.
  const std::size_t n = r.years.size();
  std::vector<double> years(n), peaks = r.peaks_in_order;
  for (std::size_t i = 0; i < n; ++i) years[i] = r.years[i];
  // These are iterators into peaks and years, read again further down, so neither vector may be
  // sorted or resized in between.
  const auto [y_lo, y_hi] = std::minmax_element(peaks.begin(), peaks.end());
  const auto [t_lo, t_hi] = std::minmax_element(years.begin(), years.end());
  // Sen's line through the median of x - slope t (its usual intercept).
  std::vector<double> offsets(n);
  // For peaks 5, 9, 8 in years 1, 2, 3, Sen's slope is 1.5, the offsets are 3.5, 6 and 3.5, and
  // their median is 3.5: the line runs from 5 in year 1 to 8 in year 3.
  for (std::size_t i = 0; i < n; ++i) offsets[i] = peaks[i] - t.sen_slope * years[i];
  std::sort(offsets.begin(), offsets.end());
  // An even count takes the mean of the two middle offsets.
  const double offset =
      n % 2 == 1 ? offsets[n / 2] : (offsets[n / 2 - 1] + offsets[n / 2]) / 2.0;
  const std::vector<double> ends = {*t_lo, *t_hi};
  const std::vector<double> line = {offset + t.sen_slope * *t_lo,
                                    offset + t.sen_slope * *t_hi};
  // The line can leave the range of the peaks, so the vertical limits take in its two ends; being
  // straight, it goes no further between them.
  const chart c = make_chart("chart-trend", 860, 320, 70, 20, 40, 52, *t_lo, *t_hi, false,
                             std::min(*y_lo, std::min(line[0], line[1])),
                             std::max(*y_hi, std::max(line[0], line[1])), false);
  o += "<figure>\n";
  open_svg(h, c, "The peaks over the years with Sen's slope");
  draw_axes(h, c, "year", std::string("peak") + (r.units.empty() ? "" : ", " + r.units));
  // Indexes are sorted instead of the years, so that each peak stays with its year and the joining
  // line runs from left to right even if the file lists its years out of order.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return years[a] < years[b]; });
  std::vector<double> ty, tx;
  for (const std::size_t i : order) {
    ty.push_back(years[i]);
    tx.push_back(peaks[i]);
  }
  draw_line(h, c, ty, tx, "stroke=\"#9e9ac8\" stroke-width=\"1\"");
  draw_points(h, c, ty, tx, 3.0, "fill=\"#6a3d9a\"");
  draw_line(h, c, ends, line, "stroke=\"#d94801\" stroke-width=\"2\"");
  draw_legend(h, c.left, 18.0, c.right - c.left,
              {{false, "fill=\"#6a3d9a\"", "peaks"},
               {true, "stroke=\"#d94801\" stroke-width=\"2\"", "Sen's slope"}});
  close_svg(h);
  o += "<figcaption>The recorded peaks in their years, and the line of Sen's slope (the "
       "median of the pairwise slopes) through the median of peak \u2212 slope \u00d7 "
       "year.</figcaption>\n</figure>\n<p>";
  // The figure is already written, so this branch only adds its sentence and closes the section
  // before returning.
  if (!t.defined) {
    o += "The test of a trend is not defined for this record (all its peaks or all its "
         "years are equal).</p>\n</section>\n";
    return;
  }
  // S is a whole number, and the cast prints it without decimals. A p-value exactly equal to
  // trend_level counts as no trend. The "5 %" in the text is fixed wording and has to be changed
  // together with trend_level.
  o += "Mann-Kendall test of a trend: Kendall's \u03c4 (\u03c4-b) of peak against year " +
       plain(t.kendall_tau, 3) + ", S = " + std::to_string(static_cast<long long>(t.s)) +
       " with the tie-corrected variance " + plain(t.variance, 5) +
       ", two-sided p = " + plain(t.p_value, 2) + "; Sen's slope " +
       plain(t.sen_slope, 3) + (r.units.empty() ? "" : " " + esc(r.units)) +
       " per year. " +
       (t.p_value < trend_level
            ? "The record has a trend, and the model assumes none: every year is drawn "
              "from one distribution."
            : "No trend is shown at the 5 % level.") +
       "</p>\n</section>\n";
}

}  // namespace peakrisk
