// The HTML report's parts on what a decision needs: the targets, the
// record's fit, the precision of the realizations and of the years, the
// notes on the set-up, the model's assumptions.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "peakrisk/run/text.hpp"
#include "peakrisk/writers/findings_text.hpp"
#include "peakrisk/writers/internal/html_page.hpp"

namespace peakrisk {

namespace {

// At most this many points of a distribution over the realizations are drawn.
constexpr int curve_points = 200;

// Adds the sign here because the text from percent_text comes without one. In targets_section the
// interval of a cell gets a single sign after its upper end instead, so this helper isn't used for
// it.
std::string percent(double share) {
  return percent_text(share) + " %";
}

// The smallest positive and the largest of the values on a log axis, with
// the band's and the points' room.
void concentration_range(const fit_finding& fit, double* lo, double* hi) {
  // The band, the fitted line and the record's points all go into one range, so nothing drawn on
  // either chart of fit_section falls outside it. The same range serves both axes of the Q-Q plot,
  // which is what puts its line of agreement on the diagonal.
  log_range({fit.lower, fit.upper, fit.record, fit.fitted, fit.fitted_at_record}, 8.0, lo,
            hi);
}

}  // namespace

// Appends bare list items, so the caller must have a list open and close it afterwards. The texts
// are escaped last, after sentence() has worked on them as plain text, and the full stop is added
// here, so the texts must come without one.
void summary_items(std::string* h, const decision_findings& d, const table_precision& p,
                   const run_record& r) {
  // For each target, how the years fare, and how the decision statistic and
  // the mean risk do.
  for (const target_finding& t : d.targets) {
    *h += "<li>" + esc(sentence(target_years_text(t))) + ".</li>\n";
    *h += "<li>" + esc(sentence(target_statistic_text(t, r.decision))) + ".</li>\n";
    // When the decision statistic is the mean itself, the item above already says this. A target
    // then gets two items instead of three.
    if (r.decision != statistic::mean)
      *h +=
          "<li>" + esc(sentence(target_statistic_text(t, statistic::mean))) + ".</li>\n";
  }
  // An empty text means there is nothing to say about running again, and the list then ends with
  // the targets. It concerns the whole table, so it stands once, after the loop.
  const std::string rerun = rerun_text(p, r);
  if (!rerun.empty()) *h += "<li>" + esc(sentence(rerun)) + ".</li>\n";
}

void notes_box(std::string* h, const decision_findings& d) {
  // Without notes not even the box is written, so the page has no element with the id "notes" and
  // a link to it would need the same condition.
  if (d.notes.empty()) return;
  *h += "<div class=\"notes\" id=\"notes\">\n<p><b>Notes on this set-up</b></p>\n<ul>\n";
  for (const setup_note& n : d.notes) *h += "<li>" + esc(sentence(n.text)) + ".</li>\n";
  *h += "</ul>\n</div>\n";
}

void targets_section(std::string* h, section_heading& heading, const decision_findings& d,
                     std::int32_t n_outer) {
  // The return must come before heading.open, since the closing section tag is written only at the
  // end of this function. Leaving later would put a heading without content, and an unclosed
  // section, on the page.
  if (d.targets.empty()) return;
  heading.open("targets", "Risk above the targets");
  // An alias of the same string that the drawing helpers receive as h. Text and drawing calls
  // therefore land in the page in the order of the statements, and moving one moves its output.
  std::string& o = *h;
  o += "<p>For each target risk <i>R</i>: in each realization the share of its simulated "
       "years whose risk exceeds <i>R</i>, and over the " +
       std::to_string(n_outer) +
       " realizations how often each statistic of the years exceeds it, with the exact "
       "(Clopper-Pearson) 95 % interval of that share.</p>\n<ul>\n";
  for (const target_finding& t : d.targets)
    o += "<li>" + esc(sentence(target_years_text(t))) + ".</li>\n";
  o += "</ul>\n";
  // Both axes are linear from 0 to 1, because both carry shares: of a realization's years across,
  // of the realizations upwards.
  const chart c = make_chart("chart-targets", 860, 400, 70, 20, 52, 52, 0.0, 1.0, false,
                             0.0, 1.0, false);
  o += "<figure>\n";
  open_svg(h, c, "Share of the years above each target, over the realizations");
  draw_axes(h, c, "share of a realization's years above the target",
            "cumulative share of the realizations");
  std::vector<legend_entry> legend;
  for (std::size_t t = 0; t < d.targets.size(); ++t) {
    // The shares must hold at least one value, since size() - 1 would wrap around on an empty
    // vector, and must be in ascending order, since they are read below by rank as quantiles.
    const std::vector<double>& s = d.targets[t].shares;
    std::vector<double> x, y;
    for (int i = 0; i <= curve_points; ++i) {
      const double q = static_cast<double>(i) / curve_points;
      // The rank is q times the count, rounded down and capped at the last element. With 1000
      // realizations, i = 100 gives q = 0.5 and rank 500; i = 200 gives q = 1 and 1000, which the
      // cap turns into 999. With fewer realizations than points some ranks repeat, and the curve
      // rises vertically there.
      const auto rank = std::min<std::size_t>(
          s.size() - 1, static_cast<std::size_t>(q * static_cast<double>(s.size())));
      x.push_back(s[rank]);
      y.push_back(q);
    }
    // One string styles both the curve and its legend entry, so that the two can't drift apart.
    const std::string style =
        std::string("stroke=\"") + colour_of(t) + "\" stroke-width=\"2\"";
    draw_line(h, c, x, y, style);
    legend.push_back({true, style, "target " + target_text(d.targets[t].target)});
  }
  draw_legend(h, c.left, 20.0, c.right - c.left, legend);
  close_svg(h);
  o += "<figcaption>Each curve is the distribution, over the realizations, of the share "
       "of a realization's years whose risk exceeds the target: where it reaches 0.5 is "
       "the median realization, where it reaches 0.95 the 95th-percentile "
       "realization.</figcaption>\n"
       "</figure>\n";
  o += "<table id=\"targets-table\">\n<tr><th class=\"text\">target</th>";
  // The headings follow the order of statistic_names and the cells below that of every_statistic.
  // The two must agree, or the figures stand under the wrong names.
  for (const char* name : statistic_names) o += "<th>" + std::string(name) + "</th>";
  o += "</tr>\n";
  for (const target_finding& t : d.targets) {
    o += "<tr><td class=\"text\">" + target_text(t.target) + "</td>";
    for (const statistic k : every_statistic) {
      const exceedance& e = t.statistics[k];
      o += "<td>" + percent(e.share) + "<span class=\"ci\">" +
           percent_interval_text(e.interval.lower, e.interval.upper, " \u2013 ") +
           " %</span></td>";
    }
    o += "</tr>\n";
  }
  o +=
      "</table>\n<p class=\"note\">A cell: the share of the realizations in which the "
      "statistic of the years (a column) exceeds the target, and below it the "
      "simulation's precision, the exact (Clopper-Pearson) 95 % interval of a share of " +
      std::to_string(n_outer) + " realizations.</p>\n</section>\n";
}

void fit_section(std::string* h, section_heading& heading, const decision_findings& d,
                 const std::string& units) {
  const fit_finding& fit = d.fit;
  // No levels means no fitted curve to show, and the section is left out whole, before its heading
  // is opened.
  if (fit.levels.empty()) return;
  heading.open("fit", "The record and its fitted distribution");
  std::string& o = *h;
  double lo = 0.0, hi = 1.0;
  concentration_range(fit, &lo, &hi);
  o += "<figure>\n<div class=\"pair\">\n";
  // The concentration axis is logarithmic and the probability axis linear. The second chart has
  // the same size and margins, so the pair lines up side by side.
  const chart c =
      make_chart("chart-fit", 424, 380, 60, 14, 60, 52, lo, hi, true, 0.0, 1.0, false);
  open_svg(h, c, "The record against its fitted distribution");
  draw_axes(h, c, concentration_label("concentration", units), "cumulative probability");
  // SVG paints in document order, so the band comes first; drawn later it would cover the line and
  // the points. Its edges are concentrations at equal levels, so its width is read horizontally.
  draw_band(h, c, fit.lower, fit.levels, fit.upper, fit.levels,
            "fill=\"#c6dbef\" stroke=\"none\"");
  draw_line(h, c, fit.fitted, fit.levels, "stroke=\"#08306b\" stroke-width=\"2\"");
  // The variable hides the outer name family from here on, yet family::empirical_tail in its own
  // initializer and further down still resolves, because a name before :: is looked up among
  // namespaces, types and templates only.
  const bool family = d.model != family::empirical_tail;
  if (!family)
    draw_vline(h, c, fit.threshold, "stroke=\"#d94801\" stroke-dasharray=\"5 3\"");
  draw_points(h, c, fit.record, fit.positions, 3.0, "fill=\"#6a3d9a\"");
  std::vector<legend_entry> legend = {
      {true, "stroke=\"#08306b\" stroke-width=\"2\"", "fitted"},
      {false, "fill=\"#c6dbef\"", "2.5 % to 97.5 % of the resamples'"},
      {false, "fill=\"#6a3d9a\"", "record"}};
  // Under the same condition as the line itself, so the legend never explains a line that isn't
  // drawn.
  if (!family)
    legend.push_back(
        {true, "stroke=\"#d94801\" stroke-dasharray=\"5 3\"", "tail threshold"});
  draw_legend(h, c.left, 18.0, c.right - c.left, legend);
  close_svg(h);
  const chart q =
      make_chart("chart-qq", 424, 380, 60, 14, 60, 52, lo, hi, true, lo, hi, true);
  open_svg(h, q, "Q-Q plot of the record against its fitted distribution");
  draw_axes(h, q, concentration_label("fitted concentration", units),
            concentration_label("recorded peak", units));
  // Two points are enough: both axes have the same range and the same log scale, so equal values
  // lie on a straight line from corner to corner.
  const std::vector<double> diagonal = {lo, hi};
  draw_line(h, q, diagonal, diagonal, "stroke=\"#888\" stroke-dasharray=\"4 3\"");
  // Fitted values go across and recorded ones upwards, so a point above the dashed line is a peak
  // higher than the fit gives at its plotting position.
  draw_points(h, q, fit.fitted_at_record, fit.record, 3.0, "fill=\"#6a3d9a\"");
  close_svg(h);
  o += "</div>\n<figcaption>Left: the recorded peaks at their plotting positions "
       "<i>i</i>/(<i>n</i> + 1) against the distribution the run draws from (" +
       (family ? "the record's fit by the " + std::string(row_of(d.model).name) +
                     " family, before its truncation to the allowed interval"
               : std::string("the straight lines between the sorted peaks, and above the "
                             "threshold the exponential tail")) +
       "), with the band of the bootstrap's fitted distributions. Right: each recorded "
       "peak "
       "against the fitted concentration at its plotting position; points on the dashed "
       "line agree.</figcaption>\n</figure>\n";
  // The ends of the interval are rounded outwards, the lower down and the upper up, so the printed
  // interval is never narrower than the computed one.
  auto row = [&](const char* what, double value, const spread& s) {
    o += "<tr><td class=\"text\">" + std::string(what) + "</td><td>" + plain(value, 4) +
         "</td><td>" + plain(s.median, 4) + "</td><td>" +
         plain(s.lower, 3, rounding::down) + " \u2013 " +
         plain(s.upper, 3, rounding::up) + "</td></tr>\n";
  };
  o += "<table id=\"tail-table\">\n<tr><th class=\"text\">" +
       (units.empty() ? std::string("the tail") : "the tail, " + esc(units)) +
       "</th><th>the record</th><th>median over the resamples</th><th>95 % "
       "interval</th></tr>\n";
  row("threshold, where the tail begins", fit.threshold, fit.threshold_spread);
  row("scale", fit.scale, fit.scale_spread);
  o += "</table>\n</section>\n";
}

// Opens no section and closes none, so it belongs inside one that the caller has open. It answers
// two separate questions: whether there are enough realizations, from the table's precision, and
// whether each has enough years, from the percentiles' half-widths.
void precision_parts(std::string* h, const run_findings& f, const decision_findings& d,
                     const table_precision& t, const run_record& r,
                     std::int32_t n_inner) {
  const precision_finding& p = d.precision;
  std::string& o = *h;
  o += "<h3>How many realizations and years</h3>\n<p>";
  if (t.realizations_needed == 0) {
    o += "Every cell's interval lies within " + tolerance_text(t.tolerance) +
         " of its value with these " + std::to_string(f.n_outer) + " realizations.";
  } else {
    // By this rule halving an interval takes about four times the realizations, which is why the
    // counts asked for grow quickly.
    o += "A cell's interval narrows as 1/\u221aM on average: " + esc(rerun_text(t, r)) +
         ". By column, the most that a cell asks for:";
    std::string sep = " ";
    for (const statistic k : every_statistic) {
      // Zero means that the column already meets the tolerance, so it isn't named. A count at or
      // above realizations_unreachable is a marker and not a number to print.
      if (t.cell_needed[k] == 0) continue;
      o += sep + statistic_names[k] + " about " +
           (t.cell_needed[k] < realizations_unreachable ? std::to_string(t.cell_needed[k])
                                                        : std::string("no count"));
      sep = ", ";
    }
    o += ".";
  }
  o += "</p>\n<p>Within a realization its 5th and 95th percentiles are estimated from "
       "its " +
       std::to_string(n_inner) +
       " simulated years; their distribution-free 95 % intervals (order statistics, as "
       "for "
       "the table) have a median half-width of " +
       percent(p.p05_half_width) + " and " + percent(p.p95_half_width) +
       " of their values over the realizations";
  // One number of simulations has to serve both percentiles, so the larger need decides. With
  // needs of 4000 and 9000 and 5000 simulated years, the text asks for about 9000; with 10000
  // years the sentence ends after the half-widths.
  const std::int64_t need = std::max(p.p05_needed, p.p95_needed);
  if (need > n_inner)
    o += ", more than 10 %: about " + std::to_string(need) +
         " simulations per realization would bring both within 10 %";
  o += ".</p>\n";
}

void assumptions_section(std::string* h, section_heading& heading, const run_setup& s,
                         const decision_findings& d, const std::string& units) {
  const assumption_figures& a = d.assumptions;
  // Here n is the number of recorded peaks and k the number of largest peaks that the tail
  // replaces; k is used only for the empirical tail.
  const std::int32_t n = s.record.n, k = s.record.tail;
  heading.open("assumptions", "The model's assumptions");
  std::string& o = *h;
  o += "<ul>\n";
  o += "<li>The years are independent and identically distributed: each simulated year "
       "draws its peak on its own, from one distribution, and the recorded years are "
       "taken to be alike (no trend, no dependence from one year to the next).</li>\n";
  o += "<li>The bootstrap: each realization redraws " + std::to_string(n) +
       " peaks with replacement from the " + std::to_string(n) +
       " recorded, so the uncertainty of the record is that of " + std::to_string(n) +
       " years.</li>\n";
  if (d.model != family::empirical_tail) {
    // A family's years come from its fit, truncated: no tail, no rejection.
    const std::string name = row_of(d.model).name;
    o += "<li>The family: each realization's resample is fitted by the " + name +
         " family by maximum likelihood, and its years are drawn from that fit (the "
         "rules for the resamples that cannot be: the section on the record's "
         "fits).</li>\n";
    // The same figure is read the other way round in the two branches. A rejected share of 0.02
    // appears here as 98 % held by the interval, and for the empirical tail as 2 % of the draws
    // rejected.
    o += "<li>The allowed interval: concentrations outside " + shortest_text(s.min_conc) +
         " to " + with_units(shortest_text(s.max_conc), units) +
         " are never drawn: each fit is truncated to the interval, which holds " +
         percent(1.0 - a.rejected_share) + " of the record's fit.</li>\n";
  } else {
    o += "<li>The tail: the " + std::to_string(k) +
         " largest peaks are replaced by an exponential tail above the threshold " +
         with_units(plain(d.fit.threshold, 4), units) + " with the scale " +
         with_units(plain(d.fit.scale, 4), units) +
         " (for the record; each resample fits its own).</li>\n";
    o += "<li>The allowed interval: concentrations outside " + shortest_text(s.min_conc) +
         " to " + with_units(shortest_text(s.max_conc), units) +
         " are drawn again, not capped; it rejects " + percent(a.rejected_share) +
         " of the draws from the record.</li>\n";
  }
  o +=
      "<li>The dose-response line: slope and intercept are drawn from a bivariate normal "
      "distribution with the correlation " +
      shortest_text(s.rho) +
      ", which can draw a negative slope (a risk that falls as "
      "the concentration rises): " +
      percent(a.negative_slope_share) + " of this run's realizations drew one.</li>\n";
  // The explicit std::string is needed: a literal plus the pointer that the conditional yields
  // would add two pointers, which doesn't compile.
  o += std::string("<li>How low the concentrations reach: ") +
       (d.model != family::empirical_tail
            ? "the record's fit at the generator's smallest uniform is "
            : "below the smallest peak the distribution runs straight down to 0; its "
              "smallest draw is ") +
       with_units(plain(a.lowest_concentration, 3), units) +
       ", the smallest within the allowed interval " +
       with_units(plain(a.lowest_accepted, 3), units) + ".</li>\n";
  o += "</ul>\n</section>\n";
}

}  // namespace peakrisk
