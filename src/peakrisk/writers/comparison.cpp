/*
 * Sets several runs side by side, as an HTML page or as a JSON document. Both entry points first
 * settle on one statistic for the decision, the caller's choice or else the first run's own, and
 * judge each run by it. The page is built by helpers that append to one string in reading order,
 * so the order of the calls is the order of the page. The page and the JSON take their differences
 * and separated intervals from the same two functions and therefore agree. A run is known by its
 * position in the list, which gives its label and its colour.
 */
#include "peakrisk/writers/comparison.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "peakrisk/writers/findings_text.hpp"
#include "peakrisk/writers/internal/html_page.hpp"
#include "peakrisk/writers/internal/json_parts.hpp"

namespace peakrisk {

namespace {

// The statistics the table and the sentences state: the median year, the
// 95th-percentile year, the mean, and the comparison's own.
std::vector<statistic> headline_statistics(statistic k) {
  // The comparison's own statistic is added only if it is not there yet, so it never fills two
  // rows.
  std::vector<statistic> s(std::begin(summary_statistics), std::end(summary_statistics));
  if (std::find(s.begin(), s.end(), k) == s.end()) s.push_back(k);
  return s;
}

// Every target of any run, in the order they first appear.
std::vector<double> all_targets(const std::vector<compared_run>& runs) {
  // Targets are matched by exact equality. Runs with {1e-4, 1e-3} and {1e-3, 1e-2} give 1e-4,
  // 1e-3, 1e-2.
  std::vector<double> targets;
  for (const compared_run& r : runs)
    for (const double t : r.targets)
      if (std::find(targets.begin(), targets.end(), t) == targets.end())
        targets.push_back(t);
  return targets;
}

// The run's shares above target t, or null where it has no such target.
const per_statistic<exceedance>* above_of(const compared_run& r, double t) {
  // above runs parallel to targets, one entry for each. The pointer returned leads into the run
  // itself and holds only as long as the run is neither moved nor changed.
  for (std::size_t i = 0; i < r.targets.size(); ++i)
    if (r.targets[i] == t) return &r.above[i];
  return nullptr;
}

// Without a choice the first run decides, so the list must not be empty then.
statistic chosen(const std::vector<compared_run>& runs, std::optional<statistic> k) {
  return k ? *k : runs.front().decision;
}

// Plain text: the title is not escaped here, and a caller that puts the result into markup has to
// do it.
std::string named(const std::vector<compared_run>& runs, std::size_t i) {
  return run_label(i) + ": " + runs[i].title;
}

// Title, name, family and scenario come from the results and are escaped; the labels hold just
// letters, digits and a blank. A scale of 1 means no scenario and shows a dash.
void runs_table(std::string* h, const std::vector<compared_run>& runs) {
  std::string& o = *h;
  o += "<table id=\"runs\">\n<tr><th class=\"text\">run</th><th class=\"text\">title</th>"
       "<th class=\"text\">results</th><th class=\"text\">realizations \u00d7 years</th>"
       "<th class=\"text\">family of the years</th><th class=\"text\">scenario</th>"
       "</tr>\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const compared_run& r = runs[i];
    o += "<tr><td class=\"text\"><b>" + run_label(i) + "</b></td><td class=\"text\">" +
         esc(r.title) + "</td><td class=\"text\"><code>" + esc(r.name) +
         "</code></td><td class=\"text\">" + std::to_string(r.realizations) + " \u00d7 " +
         std::to_string(r.simulations) + "</td><td class=\"text\">" + esc(r.family) +
         "</td><td class=\"text\">" +
         (r.scale == 1.0 ? std::string("\u2014") : esc(scale_text(r.scale))) +
         "</td></tr>\n";
  }
  o += "</table>\n";
}

// One column for each run. The statistics come first, then a row for each target that at least one
// run has, with the shares for k.
void headline_table(std::string* h, const std::vector<compared_run>& runs, statistic k) {
  std::string& o = *h;
  o += "<table id=\"headline-table\">\n<tr><th class=\"text\"></th>";
  for (std::size_t i = 0; i < runs.size(); ++i) o += "<th>" + run_label(i) + "</th>";
  o += "</tr>\n";
  for (const statistic s : headline_statistics(k)) {
    o += "<tr><td class=\"text\">" + std::string(statistic_names[s]) +
         ": median, 95 % interval</td>";
    for (const compared_run& r : runs)
      o += "<td>" + sci(r.summary[s].median, 2) + "<span class=\"ci\">" +
           risk_interval_text(r.summary[s].lower, r.summary[s].upper, 2, " \u2013 ") +
           "</span></td>";
    o += "</tr>\n";
  }
  for (const double t : all_targets(runs)) {
    o += "<tr><td class=\"text\">" + esc(statistic_subject(k)) + " above " +
         target_text(t) + ": share of the realizations, the simulation's precision</td>";
    for (const compared_run& r : runs) {
      const per_statistic<exceedance>* above = above_of(r, t);
      // A dash says that the run was not asked about this target, which is not the same as a share
      // of 0.
      if (above == nullptr) {
        o += "<td>\u2014</td>";
        continue;
      }
      // The shares are kept for each statistic, so k can be read even where the run was decided on
      // another.
      const exceedance& e = (*above)[k];
      o += "<td>" + percent_text(e.share) + " %<span class=\"ci\">" +
           percent_interval_text(e.interval.lower, e.interval.upper, " \u2013 ") +
           " %</span></td>";
    }
    o += "</tr>\n";
  }
  o += "</table>\n";
}

void families_chart(std::string* h, const std::vector<compared_run>& runs,
                    const std::vector<double>& targets) {
  // The medians are left out because they lie between the two edges of the band. The targets are
  // included, since a target outside the axis is not drawn.
  std::vector<std::vector<double>> all = {targets};
  for (const compared_run& r : runs) {
    all.push_back(r.cdf.lower);
    all.push_back(r.cdf.upper);
  }
  double lo = 0.0, hi = 0.0;
  log_range(all, 12.0, &lo, &hi);
  const chart c = make_chart("chart-families", 860, 420, 70, 20, 52, 52, lo, hi, true,
                             0.0, 1.0, false);
  std::string& o = *h;
  o += "<figure>\n";
  open_svg(h, c, "The families of CDFs of the runs: medians and central 95 % bands");
  draw_axes(h, c, "yearly risk (log scale)",
            "cumulative probability over the years (variability)");
  std::vector<legend_entry> legend;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const compared_run& r = runs[i];
    const std::string colour = colour_of(i);
    // The band goes in before its median line, which would otherwise lie under the colour. Both
    // edges use the same levels.
    draw_band(h, c, r.cdf.lower, r.cdf_levels, r.cdf.upper, r.cdf_levels,
              "fill=\"" + colour + "\" fill-opacity=\"0.14\" stroke=\"none\"");
    const std::string line = "stroke=\"" + colour + "\" stroke-width=\"2.2\"";
    draw_line(h, c, r.cdf.median, r.cdf_levels, line);
    // The legend entry reuses the style and the index of the curve, so colour and label stay
    // together.
    legend.push_back({true, line, named(runs, i)});
  }
  draw_target_lines(h, c, targets, true);
  draw_legend(h, c.left, 20.0, c.right - c.left, legend);
  close_svg(h);
  o += "<figcaption>For each run, the median over its realizations of the distribution "
       "of the yearly risk over the years (the line) and the central 95 % of its "
       "realizations (the band, in the run's colour): a band further left is a lower "
       "risk, a wider band a larger uncertainty" +
       std::string(targets.empty() ? "" : "; the dashed red lines are the targets") +
       ".</figcaption>\n</figure>\n";
}

void differences_table(std::string* h, const std::vector<compared_run>& runs) {
  std::size_t agreeing = 0;
  const std::vector<setup_difference> rows = setup_differences(runs, &agreeing);
  std::string& o = *h;
  // With nothing to list, a sentence takes the place of the table, and the return skips the note
  // that belongs to it.
  if (rows.empty()) {
    o += "<p>The runs agree in every key of the record and the set-up (" +
         std::to_string(agreeing) + " keys).</p>\n";
    return;
  }
  o += "<table id=\"differences\">\n<tr><th class=\"text\">key</th>";
  for (std::size_t i = 0; i < runs.size(); ++i)
    o += "<th class=\"text\">" + run_label(i) + "</th>";
  o += "</tr>\n";
  for (const setup_difference& d : rows) {
    o += "<tr><td class=\"key\"><code>" + esc(d.key) + "</code></td>";
    for (const std::string& v : d.values)
      o += "<td class=\"text value\">" + esc(v) + "</td>";
    o += "</tr>\n";
  }
  o += "</table>\n<p class=\"note\">The keys are those of each run's JSON results "
       "(<code>record</code>, with what the run was asked to find); " +
       std::to_string(agreeing) +
       " further keys agree. The site files' texts, the names of the outputs and the "
       "commands that repeat the runs are left out.</p>\n";
}

}  // namespace

// Index 0 is "A" and 25 is "Z"; from 26 on the label is the number counted from 1, so 26 gives
// "run 27".
std::string run_label(std::size_t i) {
  return i < 26 ? std::string(1, static_cast<char>('A' + i))
                : "run " + std::to_string(i + 1);
}

// Collects the keys of all runs in the order they first appear, then looks each one up in each
// run. A key on which the runs agree is just counted; any other becomes a row with one value for
// each run, in the order of the runs.
std::vector<setup_difference> setup_differences(const std::vector<compared_run>& runs,
                                                std::size_t* agreeing) {
  std::vector<std::string> keys;
  for (const compared_run& r : runs)
    for (const setup_entry& e : r.setup)
      if (std::find(keys.begin(), keys.end(), e.key) == keys.end()) keys.push_back(e.key);
  std::vector<setup_difference> rows;
  std::size_t same = 0;
  for (const std::string& key : keys) {
    setup_difference d{key, {}};
    std::vector<std::string> values;
    for (const compared_run& r : runs) {
      const auto e = std::find_if(r.setup.begin(), r.setup.end(),
                                  [&](const setup_entry& x) { return x.key == key; });
      // Two texts are kept for an entry: value decides whether the runs agree, shown is what the
      // reader sees. A missing key shows "(none)" and compares as the empty text.
      d.values.push_back(e == r.setup.end() ? "(none)" : e->shown);
      values.push_back(e == r.setup.end() ? "" : e->value);
    }
    // The test for an empty text makes a key that some run lacks a difference. Each value is
    // compared with the first, which is enough for all to be equal.
    const bool all_same = std::all_of(
        values.begin(), values.end(),
        [&](const std::string& v) { return v == values.front() && !v.empty(); });
    if (all_same)
      ++same;
    else
      rows.push_back(std::move(d));
  }
  // The count is optional: a caller that wants only the rows passes null.
  if (agreeing != nullptr) *agreeing = same;
  return rows;
}

// Goes through each pair of runs once, i before j, so three runs give AB, AC and BC. The texts are
// plain and carry no full stop; the page escapes them and adds one, the JSON takes them as they
// are.
std::vector<std::string> separated_texts(const std::vector<compared_run>& runs,
                                         statistic k) {
  std::vector<std::string> texts;
  for (const statistic s : headline_statistics(k))
    for (std::size_t i = 0; i < runs.size(); ++i)
      for (std::size_t j = i + 1; j < runs.size(); ++j) {
        const spread& a = runs[i].summary[s];
        const spread& b = runs[j].summary[s];
        // Strict on both sides: intervals that share an end count as overlapping. 1e-5 to 3e-5 and
        // 4e-5 to 9e-5 are apart. The unrounded ends are compared, so the printed ones may look
        // closer than they are.
        if (!(a.upper < b.lower || b.upper < a.lower)) continue;
        // The same condition picks the labels twice, the second time with i and j exchanged, so
        // the run named first is the one with the lower interval.
        texts.push_back("The 95 % intervals of " + statistic_subject(s) + " of " +
                        run_label(i) + " (" + risk_interval_text(a.lower, a.upper, 2) +
                        ") and " + run_label(j) + " (" +
                        risk_interval_text(b.lower, b.upper, 2) +
                        ") do not overlap: " + run_label(a.upper < b.lower ? i : j) +
                        "'s lies below " + run_label(a.upper < b.lower ? j : i) + "'s");
      }
  for (const double t : all_targets(runs))
    for (std::size_t i = 0; i < runs.size(); ++i)
      for (std::size_t j = i + 1; j < runs.size(); ++j) {
        const per_statistic<exceedance>* x = above_of(runs[i], t);
        const per_statistic<exceedance>* y = above_of(runs[j], t);
        // A target is compared only between runs that both have it.
        if (x == nullptr || y == nullptr) continue;
        const exceedance& a = (*x)[k];
        const exceedance& b = (*y)[k];
        // The same strict test on the intervals of the shares: 0.012 to 0.020 and 0.025 to 0.040
        // are apart. These intervals describe the precision of the simulation, not the uncertainty
        // about the risk.
        if (!(a.interval.upper < b.interval.lower || b.interval.upper < a.interval.lower))
          continue;
        texts.push_back("Above the target " + target_text(t) + ", the shares of " +
                        run_label(i) + " (" + percent_text(a.share) + " %, " +
                        share_precision_text(a) + ") and " + run_label(j) + " (" +
                        percent_text(b.share) + " %, " + share_precision_text(b) +
                        ") differ by more than the simulation's precision: their "
                        "intervals do not overlap");
      }
  return texts;
}

// The decision panels and the headline chart come first, then what separates the runs, then the
// tables and the set-up. Without a choice it needs at least one run, because the first run's
// statistic is taken.
std::string comparison_html(const std::vector<compared_run>& runs,
                            std::optional<statistic> choice) {
  const statistic k = chosen(runs, choice);
  const std::vector<double> targets = all_targets(runs);
  const std::string subject = statistic_subject(k);
  std::string h;
  h += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
       "<head>\n<meta charset=\"utf-8\"/>\n<title>peakrisk: a comparison of " +
       std::to_string(runs.size()) + " runs</title>\n<style>" + page_style +
       "</style>\n</head>\n<body>\n";
  h += "<h1>A comparison of " + std::to_string(runs.size()) +
       " runs</h1>\n<p class=\"sub\">Each run as its JSON results give it, side by "
       "side: " +
       esc(subject) + " for the decision. peakrisk " PEAKRISK_VERSION ".</p>\n";
  runs_table(&h, runs);
  h += "<div class=\"panels\">\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The index keeps the id unique, and the first character alone keeps blanks out of it:
    // "decision-A1", and "decision-r27" for "run 27".
    h += "<section class=\"answer\" id=\"decision-" + run_label(i).substr(0, 1) +
         std::to_string(i + 1) + "\">\n";
    // The heading is escaped here because decision_panel inserts it as markup; the scenario is
    // passed plain because decision_panel escapes it.
    decision_panel(&h, answer_of(runs[i], k), esc(named(runs, i)),
                   scale_text(runs[i].scale));
    // The panel answers for the common statistic, so a run that was decided on another says so.
    if (runs[i].decision != k)
      h += "<p class=\"note\">The run itself was decided on " +
           esc(statistic_subject(runs[i].decision)) + ".</p>\n";
    h += "</section>\n";
  }
  h += "</div>\n";
  std::vector<statistic_curve> curves;
  // Each line of a run's distribution holds one value for each statistic; taking k from line after
  // line gives the quantiles in the rising order that headline_chart draws.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    statistic_curve c{named(runs, i), {}, runs[i].summary[k]};
    for (const per_statistic<double>& line : runs[i].distribution)
      c.quantiles.push_back(line[k]);
    curves.push_back(std::move(c));
  }
  // substr(4) drops the article "the " at the head of the subject, so that the title and the axis
  // can begin with their own word. A subject must therefore begin with it; one shorter than four
  // characters would throw.
  headline_chart(&h, "chart-headline", "The " + subject.substr(4) + " of each run",
                 sentence(subject.substr(4)), curves, targets,
                 "The headline chart: " + esc(subject) +
                     " of each run over its realizations of what is uncertain, each "
                     "curve the share of the realizations at or below a risk, its "
                     "central 95 % shaded in its colour and its median a dot; a curve "
                     "further left is a lower risk" +
                     std::string(targets.empty() ? ""
                                                 : ", and the dashed red lines are "
                                                   "the targets") +
                     ".");
  h += "<section id=\"separated\">\n<h2>Where the runs differ beyond their "
       "intervals</h2>\n";
  const std::vector<std::string> separated = separated_texts(runs, k);
  // Also reached with a single run, where there is no pair to compare.
  if (separated.empty())
    h += "<p>The intervals of every pair of runs overlap: for the headline statistics "
         "over the uncertainty, and for the shares above the targets they share.</p>\n";
  else {
    h += "<ul>\n";
    for (const std::string& t : separated) h += "<li>" + esc(t) + ".</li>\n";
    h += "</ul>\n";
  }
  h += "</section>\n<div class=\"rest\">\n<section id=\"headline\">\n<h2>The headline "
       "statistics</h2>\n";
  headline_table(&h, runs, k);
  h += "<p class=\"note\">Each cell of a statistic: its median over the realizations "
       "and, below, the central 95 % of them, the ends rounded outward. Each cell of a "
       "target: the share of the realizations above it and, below, the simulation's "
       "precision, the exact 95 % interval of that share.</p>\n</section>\n";
  h += "<section id=\"families\">\n<h2>The families of CDFs</h2>\n";
  families_chart(&h, runs, targets);
  h += "</section>\n<section id=\"setup\">\n<h2>What differs in the record and the "
       "set-up</h2>\n";
  differences_table(&h, runs);
  h += "</section>\n</div>\n</body>\n</html>\n";
  return h;
}

// Holds the same comparison as the page, with unrounded numbers. The summary covers every
// statistic, not just the headline ones, and each run keeps its own decision statistic beside the
// answer for the common one.
std::string comparison_json(const std::vector<compared_run>& runs,
                            std::optional<statistic> choice) {
  const statistic k = chosen(runs, choice);
  // Started as an array because a default json value is null and would be written as null if
  // nothing were added.
  json list = json::array();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const compared_run& r = runs[i];
    json summary = json::array();
    for (const statistic s : every_statistic)
      summary.push_back({{"statistic", statistic_names[s]},
                         {"median", r.summary[s].median},
                         {"lower", r.summary[s].lower},
                         {"upper", r.summary[s].upper}});
    list.push_back({{"label", run_label(i)},
                    {"results", r.name},
                    {"title", r.title},
                    {"realizations", r.realizations},
                    {"simulations", r.simulations},
                    {"scale", r.scale},
                    {"own_decision_statistic", statistic_keys[r.decision]},
                    {"decision", decision_json(answer_of(r, k), r.scale)},
                    {"summary", summary}});
  }
  std::size_t agreeing = 0;
  json differences = json::array();
  // This call also fills agreeing, so the loop has to come before the document that reads the
  // count.
  for (const setup_difference& d : setup_differences(runs, &agreeing))
    differences.push_back({{"key", d.key}, {"values", d.values}});
  json doc;
  doc["program"] = "peakrisk";
  doc["version"] = PEAKRISK_VERSION;
  doc["comparison"] = {{"statistic", statistic_keys[k]},
                       {"runs", list},
                       {"separated", separated_texts(runs, k)},
                       {"differences", differences},
                       {"agreeing_keys", agreeing}};
  // Indented by one blank, with UTF-8 kept as it is. A title or name with invalid UTF-8 gets a
  // replacement character; by default dump would throw on it.
  return doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace peakrisk
