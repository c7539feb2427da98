// The HTML report's shared pieces, for the files that write its sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/writers/format.hpp"
#include "peakrisk/writers/svg.hpp"

namespace peakrisk {

inline std::string esc(const std::string& text) {
  return xml_escaped(text);
}

inline std::string sci(double x, int digits) {
  return scientific_text(x, digits);
}

// A concentration or other plain quantity with `significant` digits,
// written plainly between 0.001 and 10^6 and in exponent form beyond.
std::string plain(double x, int significant);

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

// The first letter of a sentence made a capital.
std::string sentence(std::string text);

// "needs 2400 realizations" for a flagged cell of the table.
std::string needs_text(std::int32_t n_outer, const table_cell& cell);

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

// The sections and parts of the decision findings (decision_html.cpp).
void summary_items(std::string* h, const decision_findings& d);
void notes_box(std::string* h, const decision_findings& d);
void targets_section(std::string* h, section_heading& heading, const decision_findings& d,
                     std::int32_t n_outer);
void fit_section(std::string* h, section_heading& heading, const decision_findings& d,
                 const std::string& units);
void precision_parts(std::string* h, const run_findings& f, const decision_findings& d,
                     std::int32_t n_inner);
void assumptions_section(std::string* h, section_heading& heading, const run_setup& s,
                         const decision_findings& d, const std::string& units);

}  // namespace peakrisk
