// The parts of a page that give the answer first: the decision panel, the
// headline chart, the record's key facts and the lines of the targets on
// the charts of risks. The report and the comparison of runs share them.
#include <algorithm>
#include <string>
#include <vector>

#include "peakrisk/writers/findings_text.hpp"
#include "peakrisk/writers/internal/html_page.hpp"

namespace peakrisk {

namespace {

// Shared by the vertical and the horizontal target lines, so a target looks the same on either
// axis; the labels repeat its red in their own fill.
const char* const target_style =
    "stroke=\"#a50f15\" stroke-width=\"1.5\" stroke-dasharray=\"8 3 2 3\"";

// Target labels: rows 13 pixels apart beside a vertical line, columns 80
// pixels apart above a horizontal one, so that labels of neighbouring
// targets do not lie on each other.
constexpr double label_row = 13.0, label_column = 80.0, label_width = 72.0;

}  // namespace

// Each target gets a dashed line across the plot and a label beside it, on the x axis with on_x
// and on the y axis without. The label's row or column follows from the target's index in the
// list, so the caller's order decides which labels are neighbours.
void draw_target_lines(std::string* h, const chart& c, const std::vector<double>& targets,
                       bool on_x) {
  const scale& axis = on_x ? c.x : c.y;
  // A plot 202 pixels high has room for (202 - 8) / 13 = 14 rows, so the 15th label starts again
  // at the top. The minimum of 1 keeps the remainders below from dividing by zero on a very small
  // plot.
  const int rows = std::max(1, static_cast<int>((c.bottom - c.top - 8.0) / label_row));
  const int columns =
      std::max(1, static_cast<int>((c.right - c.left - 8.0) / label_column));
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const double t = targets[i];
    // Written as a negated test so that a NaN is skipped along with the targets outside the axis.
    // A skipped target still uses up its index, so the others keep their rows whatever the range.
    if (!(t >= axis.lo && t <= axis.hi)) continue;
    const double at = place(axis, t);
    const std::string label = "target " + target_text(t);
    const std::string text_style = "font-size=\"10.5\" fill=\"#a50f15\"";
    if (on_x) {
      draw_vline(h, c, t, target_style);
      const double y = c.top + label_row * static_cast<double>(i % rows + 1);
      // A label that would pass the right edge goes to the left of its line, anchored at its end:
      // with the edge at 840, that is from 764 on. label_width is a fixed allowance, not the
      // measured width of the text.
      const bool left = at + 4.0 + label_width > c.right;
      draw_text(h, left ? at - 4.0 : at + 4.0, y, label,
                text_style + (left ? " text-anchor=\"end\"" : ""));
    } else {
      *h += "<line x1=\"" + px(c.left) + "\" y1=\"" + px(at) + "\" x2=\"" + px(c.right) +
            "\" y2=\"" + px(at) + "\" " + target_style + "/>\n";
      // The text ends at x, so the columns run leftwards from the right edge: 4 pixels inside it,
      // then 84, then 164.
      const double x = c.right - 4.0 - label_column * static_cast<double>(i % columns);
      // Too close to the top there is no room above the line, and the label goes under it.
      const bool below = at - 14.0 < c.top;
      draw_text(h, x, below ? at + 13.0 : at - 4.0, label,
                text_style + " text-anchor=\"end\"");
    }
  }
}

// Draws each curve as a shaded central 95 %, a cumulated line and a dot at the median, all on one
// x range. The caption goes into the page as it stands, so the caller must have escaped it.
void headline_chart(std::string* h, const std::string& id, const std::string& title,
                    const std::string& axis, const std::vector<statistic_curve>& curves,
                    const std::vector<double>& targets, const std::string& caption) {
  // The targets help to choose the range together with the quantiles, because draw_target_lines
  // leaves out a target that falls outside the axis.
  std::vector<std::vector<double>> all = {targets};
  for (const statistic_curve& s : curves) all.push_back(s.quantiles);
  double lo = 0.0, hi = 0.0;
  log_range(all, 12.0, &lo, &hi);
  const chart c = make_chart(id, 860, 300, 70, 20, 46, 52, lo, hi, true, 0.0, 1.0, false);
  // The g-th quantile of a curve is drawn at height g / 1000, so a curve must bring its quantiles
  // in that order, one for each of these levels.
  std::vector<double> levels;
  for (std::int32_t g = 1; g <= n_percentile_lines; ++g) levels.push_back(g / 1000.0);
  std::string& o = *h;
  o += "<figure class=\"headline\">\n";
  open_svg(h, c, title);
  draw_axes(h, c, axis + " (log scale)", "share of the realizations");
  // A lone curve has a fixed dark blue and a legend that explains the line and the shading.
  // Several take their colours by index, a fainter shading because the bands may overlap, and a
  // legend that names them.
  const bool one = curves.size() == 1;
  std::vector<legend_entry> legend;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const statistic_curve& s = curves[i];
    const std::string colour = one ? "#08306b" : colour_of(i);
    // The width is b - a, so lower must not lie above upper: SVG has no rectangle of negative
    // width.
    const double a = place(c.x, s.over.lower), b = place(c.x, s.over.upper);
    o += "<rect x=\"" + px(a) + "\" y=\"" + px(c.top) + "\" width=\"" + px(b - a) +
         "\" height=\"" + px(c.bottom - c.top) + "\" fill=\"" + colour +
         "\" fill-opacity=\"" + (one ? "0.16" : "0.10") + "\"/>\n";
    const std::string line = "stroke=\"" + colour + "\" stroke-width=\"2.2\"";
    draw_line(h, c, s.quantiles, levels, line);
    // Half of the realizations lie at or below the median, hence the height 0.5 on the cumulated
    // line.
    const std::vector<double> mx = {s.over.median}, my = {0.5};
    draw_points(h, c, mx, my, 4.5, "fill=\"" + colour + "\"");
    if (one) {
      legend.push_back({true, line, "the realizations, cumulated"});
      legend.push_back(
          {false, "fill=\"" + colour + "\" fill-opacity=\"0.3\"", "their central 95 %"});
    } else {
      legend.push_back({true, line, s.label});
    }
  }
  // SVG paints in document order: the targets come after the curves and so lie over them, and the
  // legend over both.
  draw_target_lines(h, c, targets, true);
  draw_legend(h, c.left, 20.0, c.right - c.left, legend);
  close_svg(h);
  o += "<figcaption>" + caption + "</figcaption>\n</figure>\n";
}

// Writes the answer as sentences first and the method in a folded list after them. The heading is
// inserted as markup, so the caller escapes it; the scenario is plain text, escaped here, and an
// empty one leaves its paragraph out.
void decision_panel(std::string* h, const decision_answer& a, const std::string& heading,
                    const std::string& scenario) {
  std::string& o = *h;
  const std::string subject = statistic_subject(a.of);
  const std::string m = std::to_string(a.realizations);
  o += "<h2>" + heading + "</h2>\n";
  o += "<p class=\"lead\">The decision statistic: <b>" + esc(subject) + "</b>, " +
       statistic_gloss(a.of) + ".</p>\n";
  if (!scenario.empty()) o += "<p class=\"scenario\">" + esc(scenario) + ".</p>\n";
  o += "<p class=\"statement\">" + esc(sentence(subject)) + ": " +
       esc(answer_spread_text(a)) + ".</p>\n";
  for (const target_answer& t : a.targets) {
    o += "<p class=\"statement\">" + esc(above_target_text(a.of, t)) + ".</p>\n";
    o += "<p class=\"figures\">" + std::to_string(t.above.count) + " of the " + m +
         " realizations; the simulation's precision: " + share_precision_text(t.above) +
         ".</p>\n";
  }
  o += "<p class=\"figures\">" + esc(sentence(upper_5_text(a))) + ".</p>\n";
  // A details element starts closed, so the ranks and definitions are there without standing
  // between the reader and the answer.
  o += "<details>\n<summary>The statistical detail</summary>\n<ul>\n";
  o += "<li>A realization draws once what is uncertain (a bootstrap resample of the "
       "record, the slope and intercept of the dose-response line) and simulates its "
       "years from it; " +
       esc(subject) + " is a figure of those years.</li>\n";
  // For M = 1000 these are the values of ranks 500, 25 and 975. The sentence is fixed text: a
  // change of the rank rule or of the table's rows i / 40 has to be made here too.
  o += "<li>The median and the central 95 % are the values of ranks floor(M/2), "
       "floor(M/40) and floor(39M/40) of the M = " +
       m +
       " realizations sorted, the report's table's rows 0.500, 0.025 and 0.975; the "
       "interval's ends are rounded outward.</li>\n";
  // The formula is text while the rank comes from the answer, so the two must be kept in step: M =
  // 1000 gives 38000 / 40 = 950.
  o += "<li>The 95th percentile over the uncertainty is the value of rank floor(38M/40) "
       "= " +
       std::to_string(a.upper_5_rank) + ": " + std::to_string(a.upper_5_rank) +
       " of the " + m +
       " realizations lie at or below it. It describes the spread of what is uncertain; "
       "it is not a confidence bound.</li>\n";
  if (!a.targets.empty())
    o += "<li>The share above a target is the share of the " + m +
         " realizations in which " + esc(subject) +
         " exceeds it. The simulation's precision is the exact (Clopper-Pearson) 95 % "
         "interval of that share: how far it could move with more realizations of the "
         "same model, not the uncertainty about the risk, which the share itself "
         "states.</li>\n";
  o += "</ul>\n</details>\n";
}

// The values of the rows are markup, not text: whatever comes from the input is escaped while a
// row is built, and the loop at the end adds it unchanged.
void key_facts(std::string* h, const run_setup& s, const run_record& r) {
  // Carries its own leading blank, so that a record without units leaves no stray space after its
  // numbers.
  const std::string u = r.units.empty() ? "" : " " + esc(r.units);
  const peak_record& p = s.record;
  // The sorted peaks are counted from 1 in rising order, so the entry at n itself is the largest.
  const double largest = p.sorted[static_cast<std::size_t>(p.n)];
  // Stays empty for a record without years, where there is no smallest or largest to read. Both
  // ends are searched for, so the years need not be in order.
  std::string years;
  if (!r.years.empty())
    years = " (" + std::to_string(*std::min_element(r.years.begin(), r.years.end())) +
            " to " + std::to_string(*std::max_element(r.years.begin(), r.years.end())) +
            ")";
  std::vector<std::pair<std::string, std::string>> rows = {
      {"record", std::to_string(p.n) + " yearly peaks" + years + ", mean " +
                     plain(p.mean, 3) + u + ", largest " + shortest_text(largest) + u +
                     "; an exponential tail over the " + std::to_string(p.tail) +
                     " largest"}};
  if (r.scale != 1.0) rows.push_back({"scenario", esc(scale_text(r.scale))});
  rows.push_back({"allowed concentrations", shortest_text(s.min_conc) + " to " +
                                                shortest_text(s.max_conc) + u +
                                                " (draws outside are drawn again)"});
  rows.push_back(
      {"dose-response line",
       "risk = \u03a6(<i>a</i> + <i>b</i>\u00b7log<sub>10</sub> <i>C</i>): "
       "<i>a</i> = " +
           shortest_text(s.intercept) + " \u00b1 " + shortest_text(s.intercept_se) +
           ", <i>b</i> = " + shortest_text(s.slope) + " \u00b1 " +
           shortest_text(s.slope_se) + ", correlation " + shortest_text(s.rho)});
  std::string run = std::to_string(s.n_outer) +
                    " realizations of what is uncertain \u00d7 " +
                    std::to_string(s.n_inner) + " years each; seed " +
                    std::to_string(static_cast<long long>(r.seed_time));
  // Read through only when set: a run with a fixed number of realizations has nothing to add here.
  if (r.until_precise) run += "; " + esc(precise_run_text(*r.until_precise));
  rows.push_back({"simulation", run});
  *h += "<table class=\"facts\" id=\"facts\">\n";
  for (const auto& [what, value] : rows)
    *h += "<tr><th class=\"text\">" + what + "</th><td class=\"text\">" + value +
          "</td></tr>\n";
  *h += "</table>\n";
}

}  // namespace peakrisk
