/*
 * Assembles the complete HTML report of one run as a single string. html_report computes the
 * shared precision table, decision answer and targets once, writes the first page, then calls the
 * section writers in reading order. Each writer appends to that same string through a pointer, so
 * call order is page order. A shared section_heading opens and numbers the sections, and the
 * writer that opened one also writes its closing tag. The chart sections follow one pattern:
 * choose the axis range, make the chart, open the SVG, draw from back to front, add the legend and
 * close. Markup is built by concatenation, so free text must be escaped before it is added.
 */
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/writers/findings_text.hpp"
#include "peakrisk/writers/format.hpp"
#include "peakrisk/writers/further_files.hpp"
#include "peakrisk/writers/internal/html_page.hpp"
#include "peakrisk/writers/svg.hpp"

namespace peakrisk {

namespace {

// A correlation with two decimals; a value that rounds to zero is "0.00"
// whatever its sign.
std::string corr(double r) {
  // Testing the size first avoids a "-0.00" for a value such as -0.003. A NaN fails the comparison
  // and goes on to fixed_text.
  return std::fabs(r) < 0.005 ? "0.00" : fixed_text(r, 2);
}

// A concentration with its units, when the site file gives them.
std::string conc(double x, const run_record& r) {
  // with_units escapes the units, so the result is already HTML and must not be escaped a second
  // time.
  return with_units(shortest_text(x), r.units);
}

// One row of the record's table: the card's item or the site file's key
// (null: not in that form), the input and its value.
struct record_row {
  // Null and "" differ here: record_section skips a row whose label is null, but prints a row with
  // an empty label. The input-file row uses "" in both members, so it appears in both forms of the
  // table.
  const char* item;
  const char* key;
  // Both strings go into the page as they are. Text that may hold markup characters has to be
  // escaped when the row is built, which also lets the labels use tags such as <i>.
  std::string what, value;
};

// The rows of the set-up, in the card's order.
std::vector<record_row> record_rows(const run_setup& s, const run_record& r,
                                    const std::string& peaks) {
  // Wraps a file name as code and escapes it in the same step, so callers pass the raw name.
  auto code = [](const std::string& name) { return "<code>" + esc(name) + "</code>"; };
  std::string by_year;
  // Pairs each year with the peak at the same index in the file's order, so peaks_in_order needs
  // at least as many entries as years. Without years the text stays empty and its row is dropped,
  // because both of its labels are then null.
  for (std::size_t i = 0; i < r.years.size(); ++i)
    by_year += (i > 0 ? ", " : "") + std::to_string(r.years[i]) + ": " +
               shortest_text(r.peaks_in_order[i]);
  // Which rows show depends only on the null labels. Units, years and tail_peaks have no item and
  // so appear only for a site file. The scale row has two null labels when the scale is exactly 1,
  // so an unscaled run does not mention it in either form.
  std::vector<record_row> rows = {
      {"", "", r.site ? "site file" : "input file", code(r.input_name)},
      {"1", "title", "title", esc(s.title)},
      {nullptr, "units", "units of concentration",
       r.units.empty() ? "(none given)" : esc(r.units)},
      {"2", "[outputs] dose_risk", "dose-risk file", code(r.dose_risk_name)},
      {"3", "[outputs] percentiles", "percentile file", code(r.percentile_name)},
      {"4", "[outputs] report", "report file", code(r.report_name)},
      {"5", "[run] realizations", "outer realizations (uncertainty), M",
       std::to_string(s.n_outer)},
      {"6", "[run] simulations", "inner simulations per realization (variability)",
       std::to_string(s.n_inner)},
      {"7, 8", "[dose_response] intercept, intercept_se",
       "intercept <i>a</i> and its standard error",
       shortest_text(s.intercept) + ", " + shortest_text(s.intercept_se)},
      {"9, 10", "[dose_response] slope, slope_se",
       "slope <i>b</i> and its standard error",
       shortest_text(s.slope) + ", " + shortest_text(s.slope_se)},
      {"11", "[dose_response] correlation", "correlation of slope and intercept",
       shortest_text(s.rho)},
      {"12, 13", "[allowed] minimum, maximum", "allowed concentrations",
       shortest_text(s.min_conc) + " to " + conc(s.max_conc, r)},
      {"14\u201349", "[record] peaks",
       "the " + std::to_string(s.record.n) +
           " yearly peaks, sorted (the run sorts them, so their order in the file does "
           "not matter)",
       peaks},
      {nullptr, r.years.empty() ? nullptr : "[record] years",
       "the peaks by year, in the file's order", by_year},
      {nullptr, "[record] tail_peaks",
       "the largest peaks that the exponential tail replaces, k",
       std::to_string(s.record.tail)},
      {r.scale == 1.0 ? nullptr : "--scale",
       r.scale == 1.0 ? nullptr : "[scenario] scale",
       "every peak multiplied by this before the run (a scenario); the peaks above are "
       "those the run used",
       shortest_text(r.scale)}};
  return rows;
}

// Writes the inputs as a table, then a line of derived facts, the seed with a command to repeat
// the run, the site file's text if there is one, and the session table. r.site chooses between the
// key and the item form throughout.
void record_section(std::string* h, section_heading& heading, const run_setup& s,
                    const run_record& r) {
  std::string& o = *h;
  heading.open("record", "The record of the run");
  o += "<p>The risk of a concentration <i>C</i> is the probit dose-response line</p>\n";
  o += "<p class=\"formula\">risk = \u03a6(<i>a</i> + <i>b</i>\u00b7log<sub>10</sub> "
       "<i>C</i>)</p>\n";
  // A worked case with a = -6, b = 2 and C = 100: the probit is -6 + 2·2 = -2, a risk of about
  // 0.023. Taking off a further 5 gives -7, a risk near 1e-12.
  o +=
      "<p>with \u03a6 the standard normal distribution function, <i>a</i> the intercept "
      "and <i>b</i> the slope per decade of concentration. <b>No offset of 5 is "
      "added</b> to the probit: with the classic form \u03a6(<i>a</i> + <i>b</i>\u00b7log"
      "<sub>10</sub> <i>C</i> \u2212 5) the same numbers would give risks smaller by "
      "orders of magnitude.</p>\n";
  // The opening th tag is left unfinished on purpose: each branch supplies its own end, either a
  // class and the bracket or the bracket alone.
  o += std::string("<table>\n<tr><th") + (r.site ? " class=\"text\">key" : ">item") +
       "</th><th class=\"text\">input</th><th class=\"text\">value</th></tr>\n";
  std::string peaks;
  // The sorted peaks are read from index 1 to n, not from 0, so the vector must hold at least n +
  // 1 entries. Starting at 0 would list an element that is not counted among the n peaks.
  for (std::int32_t i = 1; i <= s.record.n; ++i)
    peaks +=
        (i > 1 ? ", " : "") + shortest_text(s.record.sorted[static_cast<std::size_t>(i)]);
  if (!r.units.empty()) peaks += " (" + esc(r.units) + ")";
  for (const record_row& row : record_rows(s, r, peaks)) {
    // The label for the form in use also decides whether the row exists. It must be tested before
    // std::string is built from it, since constructing a string from a null pointer is undefined.
    const char* first = r.site ? row.key : row.item;
    if (first == nullptr) continue;
    o += r.site ? "<tr><td class=\"key\"><code>" + std::string(first) + "</code></td>"
                : "<tr><td class=\"item\">" + std::string(first) + "</td>";
    o += "<td class=\"text\">" + row.what + "</td><td class=\"text\">" + row.value +
         "</td></tr>\n";
  }
  o += "</table>\n";
  // The variance has the square of the peaks' units, for example "ppb²". Without units it stays
  // empty, with no stray space or exponent.
  const std::string square = r.units.empty() ? "" : " " + esc(r.units) + "\u00b2";
  // The years are in the file's order, so the first and last entries need not be the earliest and
  // latest; hence the minimum and maximum. The test for no years has to guard them, as
  // dereferencing the result for an empty range is undefined. The simulation total is multiplied
  // as long long because 100000 × 100000 = 10^10 does not fit in 32 bits.
  o += "<p>n = " + std::to_string(s.record.n) + " peaks" +
       (r.years.empty()
            ? std::string()
            : ", the years " +
                  std::to_string(*std::min_element(r.years.begin(), r.years.end())) +
                  " to " +
                  std::to_string(*std::max_element(r.years.begin(), r.years.end()))) +
       "; the exponential tail replaces the k = " + std::to_string(s.record.tail) +
       " largest. Record mean " + fixed_text(s.record.mean, 3) +
       (r.units.empty() ? "" : " " + esc(r.units)) + ", variance " +
       fixed_text(s.record.variance, 3) + square + "; " +
       std::to_string(static_cast<long long>(s.n_outer) * s.n_inner) +
       " simulations in all. peakrisk " PEAKRISK_VERSION ".</p>\n";
  const std::string source = r.seed_source;
  const std::string seed = std::to_string(static_cast<long long>(r.seed_time));
  // Three wordings: a seed given by option or site key names that source, a plain clock seed says
  // so, and for another source the text says that the clock reading was found by it. The recorded
  // seed is a different number, the generator state after the nominal curve, so it is labelled
  // separately.
  o += "<p>Seed: " +
       (source == "--seed" || source == "[run] seed"
            ? "<code>" + source + "</code> " + seed
        : source == "clock"
            ? "the clock reading " + seed
            : "the clock reading " + seed + ", found by <code>" + source + "</code>") +
       " (the report's random number seed, the generator state after the nominal "
       "curve, is " +
       std::to_string(r.recorded_seed) + "). Repeat with: <code>" +
       esc(r.repeat_command) + "</code></p>\n";
  if (r.site)
    o += "<h3>The site file</h3>\n<pre class=\"site\">" + esc(r.site_text) + "</pre>\n";
  // The two session comments bracket the start, finish and duration, which differ between runs
  // even when the seed and the results are the same. Rows that depend on the run's timing belong
  // between them.
  o += "<!-- session -->\n<table id=\"session\">\n";
  o += "<tr><td class=\"text\">command line</td><td class=\"text\"><code>" +
       esc(command_text(r.command_line)) + "</code></td></tr>\n";
  o += "<tr><td class=\"text\">nested loop started</td><td class=\"text\">" +
       local_time_text(r.start_time) + "</td></tr>\n";
  o += "<tr><td class=\"text\">report written</td><td class=\"text\">" +
       local_time_text(r.finish_time) + "</td></tr>\n";
  o += "<tr><td class=\"text\">duration</td><td class=\"text\">" +
       fixed_text(run_seconds(r), 0) + " s</td></tr>\n";
  o += "</table>\n<!-- /session -->\n";
  o += "</section>\n";
}

// The targets of a run, as its findings hold them.
std::vector<double> targets_of(const decision_findings& d) {
  // Keeps the order of the findings, so the t-th target means the same one in each chart that
  // receives this list.
  std::vector<double> targets;
  for (const target_finding& t : d.targets) targets.push_back(t.target);
  return targets;
}

// Draws risk across and cumulative probability upward. The levels are therefore the y values of
// each curve and band, and each series must have one value per level.
void cdf_section(std::string* h, section_heading& heading, const run_findings& f,
                 const std::vector<double>& targets) {
  const std::vector<double> levels = cdf_levels();
  const band_series& b = f.cdf_bands;
  double lo = 0.0, hi = 0.0;
  // The targets and single curves join the 95 % band in setting the axis, so a target beyond the
  // curves still gets its line. The limit of 12 decades stops one tiny risk from squeezing the
  // rest: with a largest value of 0.01 the axis goes no lower than 1e-14.
  std::vector<std::vector<double>> all = {b.lower_95, b.upper_95, targets};
  all.insert(all.end(), f.cdf_curves.begin(), f.cdf_curves.end());
  log_range(all, 12.0, &lo, &hi);
  const chart c =
      make_chart("chart-cdf", 860, 476, 70, 20, 52, 52, lo, hi, true, 0.0, 1.0, false);
  std::string& o = *h;
  heading.open("cdf", "Family of CDFs");
  o += "<figure>\n";
  open_svg(h, c, "Family of CDFs of the yearly risk over the realizations");
  draw_axes(h, c, "yearly risk (log scale)",
            "cumulative probability over the years (variability)");
  // SVG paints later elements over earlier ones, so the order matters: the wide band, the narrow
  // band, the thin curves, then the median. Drawing the 95 % band after the 50 % band would hide
  // the latter.
  draw_band(h, c, b.lower_95, levels, b.upper_95, levels,
            "fill=\"#c6dbef\" stroke=\"none\"");
  draw_band(h, c, b.lower_50, levels, b.upper_50, levels,
            "fill=\"#7fb0d8\" stroke=\"none\"");
  for (const auto& curve : f.cdf_curves)
    draw_line(h, c, curve, levels,
              "stroke=\"#555\" stroke-width=\"0.6\" stroke-opacity=\"0.45\"");
  draw_line(h, c, b.median, levels, "stroke=\"#08306b\" stroke-width=\"2.2\"");
  draw_target_lines(h, c, targets, true);
  draw_legend(
      h, c.left, 20.0, c.right - c.left,
      {{true, "stroke=\"#08306b\" stroke-width=\"2.2\"", "median over the realizations"},
       {false, "fill=\"#7fb0d8\"", "25 % to 75 % of them"},
       {false, "fill=\"#c6dbef\"", "2.5 % to 97.5 % of them"},
       {true, "stroke=\"#555\" stroke-width=\"0.8\"",
        "realizations 1 to " + std::to_string(f.cdf_curves.size())}});
  close_svg(h);
  o += "<figcaption>Each realization of the uncertain inputs gives a distribution of the "
       "risk over the years; its 1st to 99th percentiles make one curve. At each "
       "cumulative probability the dark line is the median of the curves over the " +
       std::to_string(f.n_outer) +
       " realizations and the bands hold the central 50 % and 95 % of them: the width "
       "of a band along the risk axis is the uncertainty, the rise of a curve the "
       "variability. Read a percentile of the years on the vertical axis, then the "
       "risk and its uncertainty across" +
       std::string(targets.empty() ? "" : "; the dashed red lines are the targets") +
       ".</figcaption>\n</figure>\n</section>\n";
}

// Draws concentration across and risk upward, both on log axes. Here the bands run vertically:
// both edges share the doses as x values, unlike the CDF chart, where they share the levels as y
// values.
void dose_section(std::string* h, section_heading& heading, const run_findings& f,
                  const std::string& units, const std::vector<double>& targets) {
  const spread_series& band = f.dose_bands;
  double lo = 0.0, hi = 0.0;
  // The risk axis spans at most 8 decades and takes in the band, the nominal curve and the
  // targets. The concentration axis comes straight from the first and last dose, so the doses must
  // be positive and in ascending order.
  log_range({band.lower, band.upper, f.nominal_risks, targets}, 8.0, &lo, &hi);
  const chart c = make_chart("chart-dose", 860, 456, 70, 20, 52, 52, f.doses.front(),
                             f.doses.back(), true, lo, hi, true);
  std::string& o = *h;
  heading.open("dose", "Dose-risk curve and its uncertainty");
  o += "<figure>\n";
  open_svg(h, c, "Dose-risk curve with the uncertainty of the dose-response line");
  draw_axes(h, c, concentration_label("concentration", units), "risk (log scale)");
  draw_band(h, c, f.doses, band.lower, f.doses, band.upper,
            "fill=\"#fdd0a2\" stroke=\"none\"");
  draw_line(h, c, f.doses, band.median, "stroke=\"#d94801\" stroke-width=\"2.2\"");
  draw_line(h, c, f.doses, f.nominal_risks,
            "stroke=\"#111\" stroke-width=\"1.4\" stroke-dasharray=\"6 4\"");
  for (double p : f.peaks) {
    // Peaks outside the plotted doses are skipped, since their marks would fall beyond the ends of
    // the axis.
    if (p < c.x.lo || p > c.x.hi) continue;
    const std::string x = px(place(c.x, p));
    // SVG's y grows downward, so subtracting 10 from the bottom makes the mark stand up from the
    // axis into the plot.
    o += "<line x1=\"" + x + "\" y1=\"" + px(c.bottom) + "\" x2=\"" + x + "\" y2=\"" +
         px(c.bottom - 10.0) + "\" stroke=\"#6a3d9a\" stroke-width=\"1.2\"/>\n";
  }
  draw_target_lines(h, c, targets, false);
  draw_legend(
      h, c.left, 20.0, c.right - c.left,
      {{true, "stroke=\"#111\" stroke-width=\"1.4\" stroke-dasharray=\"6 4\"",
        "input line (nominal curve)"},
       {true, "stroke=\"#d94801\" stroke-width=\"2.2\"", "median over the drawn lines"},
       {false, "fill=\"#fdd0a2\"", "2.5 % to 97.5 % of them"},
       {true, "stroke=\"#6a3d9a\" stroke-width=\"1.2\"",
        "the " + std::to_string(f.peaks.size()) + " recorded peaks"}});
  close_svg(h);
  o += "<figcaption>The risk \u03a6(<i>a</i> + <i>b</i>\u00b7log<sub>10</sub> <i>C</i>) "
       "over the concentrations that the record's distribution gives from its 0.1 % to "
       "its 99.9 % point within the allowed interval: dashed the input line, as the "
       "dose-risk file samples it; in colour the median and the central 95 % over the " +
       std::to_string(f.n_outer) +
       " drawn (slope, intercept) pairs, the uncertainty of the line alone. The marks on "
       "the concentration axis are the recorded peaks" +
       std::string(targets.empty() ? "" : "; the dashed red lines are the targets") +
       ".</figcaption>\n</figure>\n</section>\n";
}

// Shows the correlations twice: a tornado for the 95th percentile alone, with inputs sorted by
// strength, and then a table of each statistic with inputs in their fixed order.
void importance_section(std::string* h, section_heading& heading, const run_findings& f) {
  const rank_importance& imp = f.importance[statistic::p95];
  std::vector<std::size_t> order(n_inputs);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts indices rather than the data, so the same index still finds an input's name, interval
  // and partial correlation. Size counts without sign: -0.7 comes before 0.4. Equal sizes keep the
  // input order because the sort is stable. A NaN would break the strict ordering that the sort
  // requires.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::fabs(imp.spearman[a].r) > std::fabs(imp.spearman[b].r);
  });
  // The height grows with the number of inputs, so adding one needs no other change here. With
  // five inputs it is 44 + 5 × 46 + 52 = 326.
  const double row_height = 46.0, top = 44.0;
  const chart c = make_chart("chart-tornado", 860, top + n_inputs * row_height + 52.0,
                             230, 20, top, 52, -1.0, 1.0, false, 0.0, 1.0, false);
  std::string& o = *h;
  heading.open("importance", "Uncertainty importance");
  o += "<figure>\n";
  open_svg(h, c, "Tornado of the rank correlations with the 95th-percentile risk");
  draw_axes(h, c, "rank correlation with the 95th-percentile yearly risk", "");
  const std::string zero = px(place(c.x, 0.0));
  o += "<line x1=\"" + zero + "\" y1=\"" + px(c.top) + "\" x2=\"" + zero + "\" y2=\"" +
       px(c.bottom) + "\" stroke=\"#444\"/>\n";
  for (std::size_t r = 0; r < order.size(); ++r) {
    const std::size_t i = order[r];
    // Each row is 46 high and starts 10 below its upper edge. From y, the Spearman bar takes 0 to
    // 16 with its interval line through the middle at 8, and the partial bar takes 20 to 28. That
    // leaves 18 free before the next row's bar, so changing one offset means checking the others.
    const double y = c.top + row_height * static_cast<double>(r) + 10.0;
    draw_bar(h, c, 0.0, imp.spearman[i].r, y, 16.0, "fill=\"#3a6ea5\"");
    const interval ci = imp.spearman_interval[i];
    draw_hline(h, c, ci.lower, ci.upper, y + 8.0, "stroke=\"#111\" stroke-width=\"1.2\"");
    // Draws the short end caps of the interval, 4 above and 4 below its line at y + 8.
    for (double end : {ci.lower, ci.upper}) {
      const std::string x = px(place(c.x, end));
      o += "<line x1=\"" + x + "\" y1=\"" + px(y + 4.0) + "\" x2=\"" + x + "\" y2=\"" +
           px(y + 12.0) + "\" stroke=\"#111\" stroke-width=\"1.2\"/>\n";
    }
    draw_bar(h, c, 0.0, imp.partial[i].r, y + 20.0, 8.0, "fill=\"#e08a2c\"");
    draw_text(h, c.left - 10.0, y + 11.0, input_names[i],
              "text-anchor=\"end\" font-size=\"12\"");
    std::string values =
        "\u03c1 " + corr(imp.spearman[i].r) + ", partial " + corr(imp.partial[i].r);
    // When the Spearman correlation carries a note, the note's text replaces both numbers under
    // the input's name.
    if (imp.spearman[i].note != correlation_note::none)
      values = note_text(imp.spearman[i].note);
    draw_text(h, c.left - 10.0, y + 27.0, values,
              "text-anchor=\"end\" font-size=\"10.5\" fill=\"#444\"");
  }
  draw_legend(
      h, c.left, 22.0, c.right - c.left,
      {{false, "fill=\"#3a6ea5\"", "Spearman rank correlation, with its 95 % interval"},
       {false, "fill=\"#e08a2c\"", "partial rank correlation"}});
  close_svg(h);
  o +=
      "<figcaption>How strongly each uncertain input of a realization goes with its "
      "95th-percentile yearly risk, over the " +
      std::to_string(f.n_outer) +
      " realizations, sorted by the size of the rank correlation. The drawn slope and "
      "intercept are correlated by construction, and the resample's mean, tail scale and "
      "maximum with each other, so a plain correlation can borrow strength from a "
      "correlated input: the partial rank correlation, given the other four inputs, "
      "shows what each input adds by itself.</figcaption>\n</figure>\n";

  o += "<h3>All statistics</h3>\n<p>Spearman rank correlation (mid-ranks for ties) of "
       "each input with each statistic of the realizations, its 95 % interval by "
       "Fisher's <i>z</i> with the variance 1.06/(M \u2212 3), and in the line below the "
       "partial rank correlation given the other inputs.</p>\n";
  o += "<table id=\"importance-table\">\n<tr><th class=\"text\">input</th>";
  for (const char* name : statistic_names) o += "<th>" + std::string(name) + "</th>";
  o += "</tr>\n";
  // The rows follow input_names, not the sorted order of the chart, so they stay in place from one
  // report to the next.
  for (std::int32_t i = 0; i < n_inputs; ++i) {
    o += "<tr><td class=\"text\">" + std::string(input_names[i]) + "</td>";
    for (const statistic k : every_statistic) {
      const rank_importance& m = f.importance[k];
      const correlation& s = m.spearman[static_cast<std::size_t>(i)];
      const correlation& p = m.partial[static_cast<std::size_t>(i)];
      const interval& ci = m.spearman_interval[static_cast<std::size_t>(i)];
      o += "<td>";
      // A noted correlation prints as 0 with its reason and no interval. Otherwise the ends are
      // rounded outward, so the printed interval is never narrower than the computed one: 0.123 to
      // 0.451 becomes [0.12, 0.46].
      if (s.note != correlation_note::none)
        o += "0 <span class=\"ci\">" + std::string(note_text(s.note)) + "</span>";
      else
        o += corr(s.r) + "<span class=\"ci\">[" +
             fixed_text(ci.lower, 2, rounding::down) + ", " +
             fixed_text(ci.upper, 2, rounding::up) + "]</span>";
      // The partial correlation has its own note, tested apart from the Spearman one, so either
      // can be missing while the other has a number.
      o += "<span class=\"ci\">partial " +
           (p.note != correlation_note::none ? std::string("0: ") + note_text(p.note)
                                             : corr(p.r)) +
           "</span></td>";
    }
    o += "</tr>\n";
  }
  o += "</table>\n</section>\n";
}

// Draws one panel of the pair: the running median and 95 % limits against the number of
// realizations used. The three band series need one value per count, and neither the counts nor
// the bands may be empty, because the code reads their ends and extremes directly.
void convergence_chart(std::string* h, const std::string& id, const std::string& what,
                       const std::vector<std::int64_t>& counts,
                       const spread_series& bands, const std::vector<double>& targets) {
  std::vector<double> k(counts.begin(), counts.end());
  double lo = *std::min_element(bands.lower.begin(), bands.lower.end());
  double hi = *std::max_element(bands.upper.begin(), bands.upper.end());
  // A log axis is used only when the values span more than a factor of 10: 1e-5 to 5e-4 has ratio
  // 50 and gets one, 0.02 to 0.05 has ratio 2.5 and does not. Testing lo > 0 first keeps zero out
  // of the division.
  const bool log_y = lo > 0.0 && hi / lo > 10.0;
  if (log_y) {
    log_range({bands.lower, bands.upper}, 12.0, &lo, &hi);
  } else if (!(hi > lo)) {
    // With no spread the axis would have zero length, so it is widened around the value: 0.004
    // gives 0.002 to 0.008, and 0 gives -1 to 1.
    lo = lo > 0.0 ? lo / 2.0 : lo - 1.0;
    hi = hi > 0.0 ? hi * 2.0 : hi + 1.0;
  } else {
    // A linear axis gets 5 % of room at each end: 0.02 to 0.05 becomes 0.0185 to 0.0515. The lower
    // end is held at zero, as a risk cannot be negative.
    const double pad = 0.05 * (hi - lo);
    lo = std::max(0.0, lo - pad);
    hi += pad;
  }
  // The targets took no part in choosing this range, so a target far from the running quantiles is
  // left out rather than flattening the lines. The count axis is logarithmic, so the first count
  // must be positive.
  const chart c =
      make_chart(id, 424, 320, 70, 14, 34, 52, k.front(), k.back(), true, lo, hi, log_y);
  open_svg(h, c, "Running quantiles of the " + what);
  draw_axes(h, c, "realizations used, k (log scale)", what);
  draw_line(h, c, k, bands.lower,
            "stroke=\"#3a6ea5\" stroke-width=\"1.4\" stroke-dasharray=\"5 3\"");
  draw_line(h, c, k, bands.upper,
            "stroke=\"#3a6ea5\" stroke-width=\"1.4\" stroke-dasharray=\"5 3\"");
  draw_line(h, c, k, bands.median, "stroke=\"#08306b\" stroke-width=\"2\"");
  draw_target_lines(h, c, targets, false);
  draw_legend(h, c.left, 20.0, c.right - c.left,
              {{true, "stroke=\"#08306b\" stroke-width=\"2\"", "median"},
               {true, "stroke=\"#3a6ea5\" stroke-width=\"1.4\" stroke-dasharray=\"5 3\"",
                "2.5 % and 97.5 %"}});
  close_svg(h);
}

// Puts the two running-quantile panels side by side, then the report's table with an interval in
// each cell, then the further precision parts. The table p must have been computed from the same
// f.table, since both are indexed by the same row and statistic.
void convergence_section(std::string* h, section_heading& heading, const run_findings& f,
                         const decision_findings& d, const table_precision& p,
                         const run_record& r, std::int32_t n_inner) {
  std::string& o = *h;
  const std::vector<double> targets = targets_of(d);
  heading.open("convergence", "Convergence and precision");
  o += "<figure>\n<div class=\"pair\">\n";
  convergence_chart(h, "chart-conv-p95", "95th-percentile yearly risk", f.counts,
                    f.running_p95, targets);
  convergence_chart(h, "chart-conv-mean", "mean yearly risk", f.counts, f.running_mean,
                    targets);
  o += "</div>\n<figcaption>The median and the 2.5 % and 97.5 % points of the first "
       "<i>k</i> realizations, in the order they were drawn, for <i>k</i> from 10 to " +
       std::to_string(f.n_outer) +
       ". Lines that have levelled off by the right edge show that the tails are "
       "stable; lines still drifting there ask for more realizations.</figcaption>\n"
       "</figure>\n";

  const std::string tol = tolerance_text(p.tolerance);
  // For scale, the rank formula in this text gives, with M = 1000 and q = 0.025, 25 ±
  // 1.96·√24.375, or about 25 ± 9.7.
  o += "<h3>The report's table with the precision of each cell</h3>\n<p>Each cell is "
       "the report's cell: in row <i>q</i> and column <i>s</i>, the <i>q</i>-quantile "
       "over the realizations of the statistic <i>s</i> of the years. Below it, its "
       "distribution-free 95 % interval from order statistics (ranks "
       "M<i>q</i> \u00b1 1.96\u221a(M<i>q</i>(1 \u2212 <i>q</i>)), kept within 1 to M), "
       "its ends rounded outward. A cell marked \u2020 has an interval whose half-width "
       "exceeds " +
       tol + " of its value" +
       (r.until_precise ? std::string(" (the precision the run asked for)") : "") + ": " +
       std::to_string(p.imprecise_rows) + " of the " + std::to_string(f.table.size()) +
       " rows have one.</p>\n";
  // The head repeats on every printed page of the long table.
  o += "<table id=\"precision-table\">\n<thead><tr><th>PDFu <i>q</i></th>";
  for (const char* name : statistic_names) o += "<th>" + std::string(name) + "</th>";
  o += "<th class=\"text\"></th></tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < f.table.size(); ++i) {
    // The row index gives the quantile in steps of 1/40: row 0 is 0.025, row 19 is 0.500 and row
    // 38 is 0.975.
    o += "<tr><td>" + fixed_text(static_cast<double>(i + 1) / 40.0, 3) + "</td>";
    // Starts afresh for each row and turns true if at least one cell is imprecise, so the last
    // column carries a single remark however many cells are marked.
    bool flagged = false;
    for (const statistic k : every_statistic) {
      const table_cell& cell = f.table[i][k];
      const bool imprecise = p.imprecise[i][k];
      o += imprecise ? "<td class=\"flag\">\u2020 " : "<td>";
      o += sci(cell.value, 3) + "<span class=\"ci\">" +
           risk_interval_text(cell.lower, cell.upper, 2, " \u2013 ") + "</span>";
      // Only marked cells say how many realizations they would need; the others stay short.
      if (imprecise)
        o += "<span class=\"ci needs\">" + needs_text(f.n_outer, cell, p.tolerance) +
             "</span>";
      o += "</td>";
      flagged = flagged || imprecise;
    }
    o += std::string("<td class=\"text note\">") +
         (flagged ? "more realizations needed for this row" : "") + "</td></tr>\n";
  }
  o += "<tr><th>mean</th>";
  for (double m : f.column_mean) o += "<td>" + sci(m, 3) + "</td>";
  // The empty last cell stands under the remarks column, so this row has the same number of
  // columns as the head.
  o += "<td class=\"text\"></td></tr>\n</tbody>\n</table>\n";
  // These parts belong to the same section, so they have to be appended before its closing tag.
  precision_parts(h, f, d, p, r, n_inner);
  o += "</section>\n";
}

// States the four values A to D first, because the ratios listed below are built on them. The
// findings' texts are plain text and are escaped here.
void ratio_section(std::string* h, section_heading& heading, const run_findings& f) {
  std::string& o = *h;
  heading.open("ratios", "Variability and uncertainty");
  o += "<p>A = " + sci(f.a, 3) +
       ", the median over the realizations of the 50th "
       "percentile (the median year); B = " +
       sci(f.b, 3) + ", the median of the 95th percentile; C = " + sci(f.c, 3) +
       ", the 97.5 % point of the 50th percentile; D = " + sci(f.d, 3) +
       ", the 97.5 % point of the 95th percentile.</p>\n<ul>\n";
  for (const ratio_finding& r : ratio_findings(f)) o += "<li>" + esc(r.text) + "</li>\n";
  o += "</ul>\n</section>\n";
}

}  // namespace

std::string html_report(const run_setup& s, const run_record& r, const run_findings& f,
                        const decision_findings& d) {
  // Computed once and handed to both the summary and the convergence section, so the two cannot
  // disagree on which rows are imprecise.
  const table_precision precision =
      precision_of_table(f.table, f.n_outer, table_tolerance(r));
  const decision_answer answer = answer_of(f, d, r.decision);
  const std::vector<double> targets = targets_of(d);
  std::string h;
  // The title is user text and is escaped, while page_style goes in raw as CSS. The page declares
  // UTF-8, so the string's non-ASCII characters must reach the file in that encoding.
  h += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
       "<head>\n<meta charset=\"utf-8\"/>\n<title>peakrisk: " +
       esc(s.title) + "</title>\n<style>" + page_style + "</style>\n</head>\n<body>\n";
  h += "<h1>" + esc(s.title) +
       "</h1>\n<p class=\"sub\">Risk of a year's peak exposure by "
       "a nested Monte Carlo simulation: " +
       std::to_string(s.n_outer) + " realizations of the uncertain inputs \u00d7 " +
       std::to_string(s.n_inner) + " years each. peakrisk " PEAKRISK_VERSION ".</p>\n";
  // Page 1: the answer, its chart, the key facts and the notes.
  h += "<section class=\"answer\" id=\"decision\">\n";
  decision_panel(&h, answer, "The answer", scale_text(r.scale));
  h += "</section>\n";
  // The distribution holds one entry per level with all the statistics in it. The loop picks out
  // the decision statistic's column, keeping the order of the levels, to make the single curve of
  // the chart.
  statistic_curve curve{statistic_names[r.decision], {}, answer.over};
  for (const per_statistic<double>& line : f.distribution)
    curve.quantiles.push_back(line[r.decision]);
  const std::string subject = statistic_subject(r.decision);
  // The subject must begin with a four-character article, "the ": substr(4) removes it so that the
  // title can put its own "The " in front. A subject shorter than four characters would make
  // substr throw.
  headline_chart(
      &h, "chart-headline", "The " + subject.substr(4) + " over the realizations",
      sentence(subject.substr(4)), {curve}, targets,
      "The headline chart: " + esc(subject) + " over the " + std::to_string(f.n_outer) +
          " realizations of what is uncertain. The curve climbs through the share of the "
          "realizations at or below each risk; the shaded band holds the central 95 % of "
          "them, the dot marks the median" +
          std::string(targets.empty()
                          ? ""
                          : ", and where the curve crosses a target's dashed red line, "
                            "the share of the realizations above the target is one "
                            "minus its height") +
          ".");
  key_facts(&h, s, r);
  notes_box(&h, d);
  // This division holds everything after page 1 and stays open across all the numbered sections
  // until the end of the function.
  h += "<div class=\"rest\">\n";
  h += "<section id=\"summary\">\n<h2>Summary</h2>\n<ul class=\"summary\">\n";
  for (const statistic k : summary_statistics)
    h += "<li>" + esc(summary_text(f, k)) + ".</li>\n";
  summary_items(&h, d, precision, r);
  if (r.until_precise) h += "<li>" + esc(precise_run_text(*r.until_precise)) + ".</li>\n";
  h += "</ul>\n<p>\u201cMedian over the uncertainty\u201d is the middle of the " +
       std::to_string(s.n_outer) +
       " realizations of what is not known (the short record, the slope and intercept of "
       "the dose-response line); the 95 % interval holds the central 95 % of them, its "
       "ends rounded outward. The percentiles are those of the risk from year to year "
       "(variability).</p>\n"
       "<p class=\"note\">" +
       esc(quantile_rule_text) + "</p>\n";
  h += "</section>\n";
  // Created only now, so the answer and summary stay unnumbered and the record becomes section 1,
  // the CDFs 2 and the dose-risk curve 3. It holds the address of h, the same string the writers
  // receive, so headings and content land in one place. Moving a call below changes the numbers as
  // well as the order.
  section_heading heading{&h};
  record_section(&h, heading, s, r);
  cdf_section(&h, heading, f, targets);
  dose_section(&h, heading, f, r.units, targets);
  targets_section(&h, heading, d, f.n_outer);
  fit_section(&h, heading, d, r.units);
  record_fits_section(&h, heading, s, d, r.units);
  trend_section(&h, heading, r, d);
  importance_section(&h, heading, f);
  convergence_section(&h, heading, f, d, precision, r, s.n_inner);
  ratio_section(&h, heading, f);
  assumptions_section(&h, heading, s, d, r.units);
  // The first tag closes the "rest" division opened before the summary; each section has already
  // closed itself.
  h += "</div>\n</body>\n</html>\n";
  return h;
}

}  // namespace peakrisk
