// The HTML report's shared pieces, for the files that write its sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/writers/format.hpp"
#include "peakrisk/writers/run_record.hpp"
#include "peakrisk/writers/svg.hpp"

namespace peakrisk {

inline std::string esc(const std::string& text) {
  return xml_escaped(text);
}

inline std::string sci(double x, int digits) {
  return scientific_text(x, digits);
}

// A concentration or other plain quantity with `significant` digits,
// written plainly between 0.001 and 10^6 and in exponent form beyond; the
// digits those of the value rounded (9.996 with 3 is "10.0").
std::string plain(double x, int significant, rounding way = rounding::nearest);

// The styles of every page: the report's and the comparison's. Printed,
// the part before the element of class "rest" fills page 1 (the title, the
// answer, the headline chart, the key facts, the notes), on A4 and Letter.
extern const char* const page_style;

// A concentration's text followed by the units, when there are any:
// "76.5 ppb".
inline std::string with_units(const std::string& number, const std::string& units) {
  return units.empty() ? number : number + " " + esc(units);
}

// An axis of concentrations: "concentration (log scale)", or with units
// "concentration, ppb (log scale)".
inline std::string concentration_label(const std::string& what,
                                       const std::string& units) {
  return what + (units.empty() ? "" : ", " + units) + " (log scale)";
}

// The smallest positive and the largest of the values, for a log axis; at
// most `decades` decades below the largest.
void log_range(const std::vector<std::vector<double>>& series, double decades, double* lo,
               double* hi);

// The report's sections in their order, each numbered as it comes.
struct section_heading {
  std::string* page;
  int number = 0;
  void open(const char* id, const std::string& title) {
    *page += "<section id=\"" + std::string(id) + "\">\n<h2>" + std::to_string(++number) +
             ". " + title + "</h2>\n";
  }
};

// The colour of the t-th of several targets or runs, in turn.
const char* colour_of(std::size_t t);

// A line at each target on a chart whose x axis (vertical lines) or y axis
// (horizontal lines) is a risk, with its label; targets beyond the axis are
// left out. Labels of several targets are staggered so that none lies on
// another.
void draw_target_lines(std::string* h, const chart& c, const std::vector<double>& targets,
                       bool on_x);

// One distribution over the realizations of a statistic, for the headline
// chart: its quantiles at the levels g / 1000 (g = 1..999), its median and
// central 95 %, and how the legend names it.
struct statistic_curve {
  std::string label;
  std::vector<double> quantiles;
  spread over;
};

// The headline chart: each curve the cumulative share of the realizations
// against the statistic (log axis), its central 95 % shaded and its median
// marked, and a line at each target. Its figure and caption (`caption`,
// already HTML).
void headline_chart(std::string* h, const std::string& id, const std::string& title,
                    const std::string& axis, const std::vector<statistic_curve>& curves,
                    const std::vector<double>& targets, const std::string& caption);

// The decision panel: for the statistic of `a`, its median and central
// 95 % and one statement per target, in plain words, the statistical detail
// one click below (a <details> element, which needs no script). `heading`
// is the panel's title, `scenario` a sentence (scale_text) or "".
void decision_panel(std::string* h, const decision_answer& a, const std::string& heading,
                    const std::string& scenario);

// The record's key facts, a short table.
void key_facts(std::string* h, const run_setup& s, const run_record& r);

// The sections and parts of the decision findings (decision_html.cpp).
void summary_items(std::string* h, const decision_findings& d, const table_precision& p,
                   const run_record& r);
void notes_box(std::string* h, const decision_findings& d);
void targets_section(std::string* h, section_heading& heading, const decision_findings& d,
                     std::int32_t n_outer);
void fit_section(std::string* h, section_heading& heading, const decision_findings& d,
                 const std::string& units);

// Whether the record fits each family (the table of fits, the probability
// plots) and whether it is steady (the peaks over the years, Sen's slope,
// the Mann-Kendall test; only with years).
void record_fits_section(std::string* h, section_heading& heading, const run_setup& s,
                         const decision_findings& d, const std::string& units);
void trend_section(std::string* h, section_heading& heading, const run_record& r,
                   const decision_findings& d);
void precision_parts(std::string* h, const run_findings& f, const decision_findings& d,
                     const table_precision& p, const run_record& r, std::int32_t n_inner);
void assumptions_section(std::string* h, section_heading& heading, const run_setup& s,
                         const decision_findings& d, const std::string& units);

}  // namespace peakrisk
