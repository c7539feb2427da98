/*
 * Supplies the HTML report with its stylesheet and with small helpers for its charts and figures:
 * the range of a logarithmic axis, a short readable form of a number, and a colour by index. The
 * helpers keep no changing state and do not depend on one another, so they can be called in any
 * order. Numbers outside the range that reads well in plain decimals are handed on to the shared
 * exponent form.
 */
#include "peakrisk/writers/internal/html_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk {

// The text must stay free of < and &, which would break the page as well-formed XML, and of a
// closing parenthesis followed by a quote, which ends the raw string. The print rules come last
// because, at equal specificity, the later rule wins. In div.panels two columns need 2 x 400 + 12
// = 812 px and fit the 900 px body; three would not.
const char* const page_style = R"(
body { font-family: "DejaVu Sans", Verdana, Arial, sans-serif; font-size: 14px;
  color: #1a1a1a; max-width: 900px; margin: 24px auto; padding: 0 16px; line-height: 1.45; }
h1 { font-size: 22px; margin: 0 0 4px 0; }
h2 { font-size: 18px; margin: 28px 0 8px 0; border-bottom: 1px solid #bbb; }
h3 { font-size: 15px; margin: 18px 0 6px 0; }
p.sub { color: #555; margin: 0 0 12px 0; }
ul.summary li { margin: 4px 0; font-size: 15px; }
figure { margin: 12px 0; break-inside: avoid; }
figcaption { font-size: 13px; color: #333; margin-top: 4px; }
svg { max-width: 100%; height: auto; }
table { border-collapse: collapse; margin: 8px 0; font-size: 13px; }
th, td { border: 1px solid #ccc; padding: 2px 6px; text-align: right; vertical-align: top; }
th { background: #f0f0f0; }
td.text, th.text { text-align: left; }
td.item { white-space: nowrap; }
td.key { white-space: nowrap; text-align: left; }
td.flag { background: #fde8c8; }
span.ci { display: block; font-size: 11px; color: #555; white-space: nowrap; }
span.needs { white-space: normal; }
code, .mono { font-family: "DejaVu Sans Mono", monospace; font-size: 13px; }
.formula { font-size: 16px; margin: 6px 0 6px 24px; }
.pair { display: flex; flex-wrap: wrap; gap: 12px; }
.note { color: #555; font-size: 13px; }
div.notes { background: #fff4e0; border: 1px solid #e0a040; padding: 4px 14px; margin: 12px 0; }
pre.site { font-family: "DejaVu Sans Mono", monospace; font-size: 12px; background: #f7f7f7;
  border: 1px solid #ddd; padding: 6px 8px; white-space: pre-wrap; }
section.answer { border: 2px solid #08306b; border-radius: 6px; background: #f4f8fc;
  padding: 2px 16px 8px 16px; margin: 12px 0; }
section.answer h2 { border: none; margin: 8px 0 4px 0; }
p.lead { margin: 2px 0 6px 0; }
p.statement { font-size: 16px; font-weight: bold; margin: 8px 0 0 0; }
p.figures { margin: 0 0 2px 0; color: #333; }
p.scenario { font-weight: bold; color: #7a3b00; margin: 2px 0; }
details { font-size: 13px; color: #333; margin: 8px 0 0 0; }
summary { color: #08306b; }
table.facts th { background: none; white-space: nowrap; vertical-align: top; }
table.facts { font-size: 13px; }
div.panels { display: grid; grid-template-columns: repeat(auto-fit, minmax(400px, 1fr));
  gap: 0 12px; }
td.value { overflow-wrap: anywhere; }
@page { margin: 12mm; }
@media print {
  body { max-width: none; margin: 0; font-size: 10pt; line-height: 1.3; }
  h1 { font-size: 16pt; }
  h2 { break-after: avoid; }
  tr { break-inside: avoid; }
  /* Page 1: the title, the answer, the headline chart, the key facts and
     the notes; the rest after it. */
  section.answer { margin: 6px 0; padding: 0 12px 4px 12px; }
  p.statement { font-size: 11.5pt; margin-top: 4px; }
  figure.headline { margin: 4px 0; }
  figure.headline svg { width: 100%; height: auto; }
  figure.headline figcaption { font-size: 8.5pt; }
  table.facts { font-size: 9pt; margin: 4px 0; }
  div.notes { margin: 6px 0; font-size: 9pt; }
  .rest { break-before: page; }
}
)";

// The smallest positive and the largest of the values, for a log axis; at
// most `decades` decades below the largest.
void log_range(const std::vector<std::vector<double>>& series, double decades, double* lo,
               double* hi) {
  // Zero marks that no positive value has been seen yet, which works because only positive values
  // are stored in small.
  double small = 0.0, large = 0.0;
  for (const auto& s : series)
    for (double v : s) {
      if (v > 0.0 && (small == 0.0 || v < small)) small = v;
      // The order of the arguments matters: with large first, a NaN in v compares false and large
      // is kept.
      large = std::max(large, v);
    }
  // Nothing positive to plot, or no values at all: a fixed range stands in, since a log axis
  // cannot start at zero. The cut below applies to it too.
  if (!(large > 0.0)) {
    small = 1e-12;
    large = 1.0;
  }
  // With large = 0.2 and 6 decades the axis starts no lower than 2e-7, so one tiny value cannot
  // squeeze the rest; smaller values lie off the axis.
  small = std::max(small, large * portable_pow(10.0, -decades));
  // Equal or nearly equal values would give an axis of almost no length, and a scale that divides
  // by it: 0.01 alone becomes 0.005 to 0.02.
  if (!(large > small * 1.0001)) {
    small /= 2.0;
    large *= 2.0;
  }
  // A little room above and below, so that no line runs along the frame; a
  // ratio beyond the doubles (from values near the smallest) in decades.
  const double ratio = large / small;
  // Adds 3 % of the axis's logarithmic length at either end: a ratio of 1e4 gives a factor of
  // 10^0.12, about 1.32.
  const double room =
      std::isfinite(ratio)
          ? portable_pow(ratio, 0.03)
          : portable_pow(10.0, 0.03 * (portable_log10(large) - portable_log10(small)));
  *lo = small / room;
  *hi = large * room;
}

std::string plain(double x, int significant, rounding way) {
  const double a = std::fabs(x);
  if (a == 0.0) return "0";
  // Written in this negated form, the test sends a NaN to the exponent form along with the very
  // small and the very large.
  if (!(a >= 1e-3 && a < 1e6)) return scientific_text(x, significant, way);
  // With 3 significant digits, 0.0123 has floor(log10) = -2 and gets 4 decimals. The count stops
  // at 0, so 1234 stays "1234": digits before the point are not rounded away.
  auto decimals = [&](double v) {
    return std::max(0, significant - 1 - static_cast<int>(std::floor(portable_log10(v))));
  };
  std::string text = fixed_text(x, decimals(a), way);
  // Rounded across a power of ten, it takes a decimal less.
  const double shown = std::fabs(std::strtod(text.c_str(), nullptr));
  // 9.96 with 2 digits first gives "10.0"; 10 needs no decimals, so the result is "10". It is
  // rounded again from x, not from the text, to avoid rounding twice. The test for zero keeps the
  // logarithm defined.
  if (shown > 0.0 && decimals(shown) < decimals(a))
    text = fixed_text(x, decimals(shown), way);
  return text;
}

const char* colour_of(std::size_t t) {
  static const char* const colours[] = {"#d94801", "#08519c", "#238b45",
                                        "#6a51a3", "#b15928", "#e7298a"};
  // The colours repeat after six: index 6 gets the colour of index 0. The count comes from the
  // array, so a colour can be added without touching this line.
  return colours[t % (sizeof colours / sizeof *colours)];
}

}  // namespace peakrisk
