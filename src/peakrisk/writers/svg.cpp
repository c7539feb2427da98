/*
 * Turns data series into SVG markup, appended piece by piece to a string the caller owns.
 * make_chart first makes both data ranges drawable and fixes the two scales; from then on place
 * maps values to pixels and px writes them. open_svg has to come before the drawing calls, since
 * it opens the element and defines the clip area that lines and bands refer to, and close_svg
 * comes last. SVG paints in document order, so whatever is appended later covers what came before.
 * Titles, axis labels and other texts are escaped here, but chart ids, styles and tick labels go
 * in as they are.
 */
#include "peakrisk/writers/svg.hpp"

#include <algorithm>
#include <cmath>

#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/writers/format.hpp"

namespace peakrisk {

namespace {

// How far beyond the plot area an outside value is drawn, as a fraction of
// the area.
constexpr double beyond = 0.02;

// The most ticks a scale gets: far more than any range that makes sense
// needs, and few enough that no data, however odd, makes a long loop.
constexpr double most_ticks = 64.0;

// A tick's label of v on a linear scale of the given step: the decimals the
// step needs, or for a step below 1e-8, as many significant digits.
std::string linear_label(double v, double step, double magnitude) {
  // A step of 0.05 has a logarithm of about -1.3, floored to -2, so two decimals; a step of 20
  // gives -1, raised to 0 below. The 1e-9 keeps a power of ten whose logarithm comes out a hair
  // low from being floored one decade too far.
  const double decimals = -std::floor(portable_log10(step) + 1e-9);
  if (decimals <= 8.0) return fixed_text(v, std::max(0, static_cast<int>(decimals)));
  // Enough digits to reach from the largest value's first digit down to the step's: magnitude 1
  // with step 1e-9 needs 0 + 9 + 1 = 10. Seventeen digits already tell any two doubles apart.
  const double digits = std::floor(portable_log10(magnitude) + 1e-9) + decimals + 1.0;
  return scientific_text(v, static_cast<int>(std::clamp(digits, 2.0, 17.0)));
}

// Ticks of a linear scale: steps of 1, 2 or 5 times a power of ten, at most
// seven of them, labelled with the decimals the step needs. A range whose
// step cannot be formed (empty, or too narrow or too wide for a double)
// gets none.
std::vector<tick> linear_ticks(double lo, double hi) {
  const double span = hi - lo;
  // Written as a negation so that a NaN span is refused too.
  if (!(span > 0.0) || !std::isfinite(span)) return {};
  // span / magnitude lies between 6 and 60, so one of the factors below brings it to seven or
  // less. For 0..100 the magnitude is 10, ten steps are too many, and a step of 20 gives the ticks
  // 0, 20, ... 100. For 0..50 only the factor 10 is enough.
  const double magnitude = portable_pow(10.0, std::floor(portable_log10(span / 6.0)));
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return {};
  double step = magnitude;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * magnitude;
    if (span / step <= 7.0) break;
  }
  // Ticks are whole multiples of the step. The tolerance keeps an end that rounding puts just off
  // its multiple: 0.3 / 0.1 is slightly below 3 in doubles, and a plain floor would lose the tick
  // at 0.3.
  const double first = std::ceil(lo / step - 1e-9), last = std::floor(hi / step + 1e-9);
  if (!(last - first < most_ticks)) return {};  // NaN, or a step lost in lo's digits
  const double largest = std::max(std::fabs(lo), std::fabs(hi));
  std::vector<tick> result;
  for (double k = first; k <= last; ++k) {
    // Multiplying, not adding up steps, keeps rounding errors from piling up. Zero is set apart
    // because ceil gives -0.0 when lo is 0, which could be labelled with a minus sign.
    const double v = k == 0.0 ? 0.0 : k * step;
    result.push_back({v, linear_label(v, step, largest)});
  }
  return result;
}

// m times 10^k as a decimal: "0.0005", "20", "1000".
std::string decimal_label(int m, int k) {
  return fixed_text(m * portable_pow(10.0, k), std::max(0, -k));
}

// The result may hold markup, so it must reach the SVG unescaped.
std::string power_label(int k, bool plain) {
  if (plain) return decimal_label(1, k);
  const std::string exponent = k < 0 ? "\u2212" + std::to_string(-k) : std::to_string(k);
  return "10<tspan dy=\"-0.45em\" font-size=\"0.75em\">" + exponent + "</tspan>";
}

// Walks the decades, giving each power of ten a tick and, over few decades, its multiples 2 to 9
// as well. For 0.4..300 the labels are 0.5, 1, 2, 5, 10, 20, 50, 100 and 200; the rest are minor
// ticks.
std::vector<tick> log_ticks(double lo, double hi) {
  const double a = portable_log10(lo), b = portable_log10(hi);
  // Both finite: lo and hi positive doubles, so that k stays within -324..308.
  if (!(b > a) || !std::isfinite(a) || !std::isfinite(b)) return {};
  // So short a range may hold no power of ten at all, as 2..8 does.
  if (b - a < 1.0) return linear_ticks(lo, hi);
  const int k_lo = static_cast<int>(std::ceil(a - 1e-9));
  const int k_hi = static_cast<int>(std::floor(b + 1e-9));
  const int decades = k_hi - k_lo + 1;
  // Keeps the labelled powers to eight at most: 16 decades label every second one, 40 decades
  // every fifth.
  const int every = decades > 32   ? (decades + 7) / 8
                    : decades > 16 ? 4
                    : decades > 8  ? 2
                                   : 1;
  // Decided once for the whole axis, so that its powers are all written in the same form.
  const bool plain = k_lo >= -3 && k_hi <= 4;
  const bool between = b - a < 3.0;
  std::vector<tick> result;
  // Starts in the decade that lo falls in, which may lie before k_lo: its power is outside the
  // range, but some of its multiples may be inside.
  for (int k = static_cast<int>(std::floor(a)); k <= k_hi; ++k) {
    const double power = portable_pow(10.0, k);
    if (!(power > 0.0)) continue;  // below the smallest double
    const bool labelled = (k - k_lo) % every == 0;
    if (k >= k_lo && (labelled || decades <= 32))
      result.push_back({power, labelled ? power_label(k, plain) : ""});
    if (decades > 6) continue;
    for (int m = 2; m <= 9; ++m) {
      const double v = m * power;
      if (v < lo || v > hi) continue;
      const bool labelled = between && plain && (m == 2 || m == 5);
      result.push_back({v, labelled ? decimal_label(m, k) : ""});
    }
  }
  return result;
}

// Uses the shorter of the two series. A reversed list starts with a space, so that draw_band can
// append it directly to a forward one.
std::string points_text(const chart& c, std::span<const double> x,
                        std::span<const double> y, bool reverse) {
  std::string text;
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t t = 0; t < n; ++t) {
    const std::size_t i = reverse ? n - 1 - t : t;
    if (!text.empty() || reverse) text += ' ';
    text += px(place(c.x, x[i])) + "," + px(place(c.y, y[i]));
  }
  return text;
}

// The name must match the clipPath id that open_svg writes.
std::string clip(const chart& c) {
  return " clip-path=\"url(#" + c.id + "-area)\"";
}

}  // namespace

// t is the fraction of the way from lo to hi: 10 on a log scale of 1..100 gives 0.5. Pixels may
// run either way, as from > to on a chart's y scale. The limits on t keep far values from
// producing huge coordinates.
double place(const scale& s, double v) {
  double t = 0.0;
  if (s.log)
    t = v > 0.0 ? (portable_log10(v) - portable_log10(s.lo)) /
                      (portable_log10(s.hi) - portable_log10(s.lo))
                : -beyond;
  else
    t = (v - s.lo) / (s.hi - s.lo);
  if (!(t >= -beyond)) t = -beyond;  // NaN too
  if (t > 1.0 + beyond) t = 1.0 + beyond;
  return s.from + t * (s.to - s.from);
}

std::vector<tick> ticks(const scale& s) {
  return s.log ? log_ticks(s.lo, s.hi) : linear_ticks(s.lo, s.hi);
}

void drawable_range(double* lo, double* hi, bool log) {
  if (log) {
    // In decades, within the positive doubles (4.9e-324 to 1.8e308); a
    // range that was fine keeps its exact ends.
    if (*lo > 0.0 && *hi > *lo && std::isfinite(*hi)) return;
    constexpr double bottom = -323.3, top = 308.25;
    // NAN marks an end that a log scale cannot use, to be filled in from the other. 0..50 becomes
    // 5..50, 5..5 becomes 0.5..5, and with neither end usable the range is 0.1..1.
    double a = *lo > 0.0 ? portable_log10(*lo) : NAN;
    double b = *hi > 0.0 ? portable_log10(*hi) : NAN;
    if (!std::isfinite(b)) b = std::isfinite(a) ? a + 1.0 : 0.0;
    if (!std::isfinite(a) || !(a < b)) a = b - 1.0;
    // Keeping a at least one decade below top also keeps the bounds of the next clamp in order,
    // which std::clamp requires.
    a = std::clamp(a, bottom, top - 1.0);
    b = std::clamp(b, a + 1.0, top);
    *lo = portable_pow(10.0, a);
    *hi = portable_pow(10.0, b);
    return;
  }
  // Wide enough around its middle for a step of ticks, within the doubles.
  const double middle = *lo / 2.0 + *hi / 2.0;
  // The least width a linear range may have. At 1e-12 of the middle, tick multiples stay near 1e13
  // or less, where a double still counts in ones and the loop in linear_ticks moves on.
  const double room = std::max(std::fabs(middle) * 1e-12, 1e-290);
  if (std::isfinite(*hi - *lo) && *hi - *lo >= room) return;
  // A range of 20..20, or a reversed 30..10, becomes 19..21; one with a NaN end is put around 0.
  // The clamp leaves room to add half without overflow.
  const double at = std::isfinite(middle) ? std::clamp(middle, -1e300, 1e300) : 0.0;
  const double half = std::max(std::fabs(at) * 0.05, 1e-290);
  *lo = at - half;
  *hi = at + half;
}

chart make_chart(const std::string& id, double width, double height, double margin_left,
                 double margin_right, double margin_top, double margin_bottom,
                 double x_lo, double x_hi, bool x_log, double y_lo, double y_hi,
                 bool y_log) {
  drawable_range(&x_lo, &x_hi, x_log);
  drawable_range(&y_lo, &y_hi, y_log);
  chart c;
  c.id = id;
  c.width = width;
  c.height = height;
  c.left = margin_left;
  c.right = width - margin_right;
  c.top = margin_top;
  c.bottom = height - margin_bottom;
  c.x = {x_lo, x_hi, x_log, c.left, c.right};
  // SVG rows count downwards, so the low end goes to the bottom pixel: with height 300 and margins
  // of 20 and 50, y_lo lies at 250 and y_hi at 20.
  c.y = {y_lo, y_hi, y_log, c.bottom, c.top};
  return c;
}

std::string px(double v) {
  return fixed_text(v, 1);
}

std::string xml_escaped(const std::string& text) {
  std::string out;
  // Each branch advances i itself, by one byte or by a whole sequence.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '"':
        out += "&quot;";
        ++i;
        continue;
      case '\'':
        out += "&#39;";
        ++i;
        continue;
      default:
        break;
    }
    // A well-formed UTF-8 sequence is copied whole; a byte that starts none,
    // and a control character that XML does not allow, become U+FFFD.
    const int length = c < 0x80                 ? 1
                       : c >= 0xc2 && c <= 0xdf ? 2
                       : c >= 0xe0 && c <= 0xef ? 3
                       : c >= 0xf0 && c <= 0xf4 ? 4
                                                : 0;
    // The length is checked against the rest of the text before any following byte is read. Each
    // of those must have the bits 10xxxxxx: C3 A9 passes, C3 41 does not.
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) &
               0xc0) == 0x80;
    if (length == 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r') valid = false;
    if (valid) {
      out.append(text, i, static_cast<std::size_t>(length));
      i += static_cast<std::size_t>(length);
    } else {
      // Only one byte is skipped, so C3 41 gives U+FFFD and then the "A", and no readable
      // character after a broken one is lost.
      out += "\uFFFD";
      ++i;
    }
  }
  return out;
}

// The ids of the title and the clip area are built from the chart's id, so two charts sharing an
// id on one page would clash. The clip rectangle is exactly the plot area.
void open_svg(std::string* svg, const chart& c, const std::string& title) {
  *svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" + c.id + "\" width=\"" +
          px(c.width) + "\" height=\"" + px(c.height) + "\" viewBox=\"0 0 " +
          px(c.width) + " " + px(c.height) + "\" role=\"img\" aria-labelledby=\"" + c.id +
          "-title\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" "
          "font-size=\"12\">\n<title id=\"" +
          c.id + "-title\">" + xml_escaped(title) + "</title>\n<defs><clipPath id=\"" +
          c.id + "-area\"><rect x=\"" + px(c.left) + "\" y=\"" + px(c.top) +
          "\" width=\"" + px(c.right - c.left) + "\" height=\"" + px(c.bottom - c.top) +
          "\"/></clipPath></defs>\n";
  // A white ground: the picture alone, shown on a dark page, stays legible.
  *svg += "<rect width=\"" + px(c.width) + "\" height=\"" + px(c.height) +
          "\" fill=\"#fff\"/>\n";
}

void close_svg(std::string* svg) {
  *svg += "</svg>\n";
}

// Call this before drawing the data, or the grid lines will cross over it.
void draw_axes(std::string* svg, const chart& c, const std::string& x_label,
               const std::string& y_label) {
  std::string& s = *svg;
  s += "<g fill=\"#222\" font-size=\"11\">\n";
  for (const tick& t : ticks(c.x)) {
    const std::string x = px(place(c.x, t.value));
    // Only labelled ticks get a grid line; minor ones get a shorter mark, 3 pixels instead of 5.
    if (!t.label.empty())
      s += "<line x1=\"" + x + "\" y1=\"" + px(c.top) + "\" x2=\"" + x + "\" y2=\"" +
           px(c.bottom) + "\" stroke=\"#e3e3e3\"/>\n";
    s += "<line x1=\"" + x + "\" y1=\"" + px(c.bottom) + "\" x2=\"" + x + "\" y2=\"" +
         px(c.bottom + (t.label.empty() ? 3.0 : 5.0)) + "\" stroke=\"#444\"/>\n";
    // A power's label at the left corner, whose raised exponent would reach
    // the lowest label of the y axis, is left out (its tick stays).
    const bool at_corner = !y_label.empty() &&
                           t.label.find("<tspan") != std::string::npos &&
                           place(c.x, t.value) < c.left + 16.0;
    if (!t.label.empty() && !at_corner)
      s += "<text x=\"" + x + "\" y=\"" + px(c.bottom + 18.0) +
           "\" text-anchor=\"middle\">" + t.label + "</text>\n";
  }
  if (!y_label.empty()) {
    for (const tick& t : ticks(c.y)) {
      const std::string y = px(place(c.y, t.value));
      if (!t.label.empty())
        s += "<line x1=\"" + px(c.left) + "\" y1=\"" + y + "\" x2=\"" + px(c.right) +
             "\" y2=\"" + y + "\" stroke=\"#e3e3e3\"/>\n";
      s += "<line x1=\"" + px(c.left - (t.label.empty() ? 3.0 : 5.0)) + "\" y1=\"" + y +
           "\" x2=\"" + px(c.left) + "\" y2=\"" + y + "\" stroke=\"#444\"/>\n";
      // Text is placed by its baseline, so 4 pixels down roughly centres the label on its tick.
      if (!t.label.empty())
        s += "<text x=\"" + px(c.left - 8.0) + "\" y=\"" + px(place(c.y, t.value) + 4.0) +
             "\" text-anchor=\"end\">" + t.label + "</text>\n";
    }
    // Rotated about its own anchor point, so the label stays centred on the plot area's height.
    s += "<text x=\"14\" y=\"" + px((c.top + c.bottom) / 2.0) +
         "\" text-anchor=\"middle\" font-size=\"12\" transform=\"rotate(-90 14 " +
         px((c.top + c.bottom) / 2.0) + ")\">" + xml_escaped(y_label) + "</text>\n";
  }
  s += "<text x=\"" + px((c.left + c.right) / 2.0) + "\" y=\"" + px(c.bottom + 38.0) +
       "\" text-anchor=\"middle\" font-size=\"12\">" + xml_escaped(x_label) + "</text>\n";
  s += "<rect x=\"" + px(c.left) + "\" y=\"" + px(c.top) + "\" width=\"" +
       px(c.right - c.left) + "\" height=\"" + px(c.bottom - c.top) +
       "\" fill=\"none\" stroke=\"#444\"/>\n</g>\n";
}

// fill="none" is needed because SVG would otherwise fill the shape under the line. A segment to an
// outside value heads for the pixel place gives it just beyond the edge, and the clip cuts it
// there.
void draw_line(std::string* svg, const chart& c, std::span<const double> x,
               std::span<const double> y, const std::string& style) {
  *svg += "<polyline points=\"" + points_text(c, x, y, false) + "\" fill=\"none\" " +
          style + clip(c) + "/>\n";
}

void draw_band(std::string* svg, const chart& c, std::span<const double> x1,
               std::span<const double> y1, std::span<const double> x2,
               std::span<const double> y2, const std::string& style) {
  *svg += "<polygon points=\"" + points_text(c, x1, y1, false) +
          points_text(c, x2, y2, true) + "\" " + style + clip(c) + "/>\n";
}

// Markers are not clipped, so one near the edge is drawn whole. Outside points must therefore be
// dropped here, or place would set them beside the edge as if they were data. NaN fails the
// comparisons and is dropped too.
void draw_points(std::string* svg, const chart& c, std::span<const double> x,
                 std::span<const double> y, double r, const std::string& style) {
  auto inside = [](const scale& s, double v) {
    return v >= s.lo && v <= s.hi && (!s.log || v > 0.0);
  };
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (!inside(c.x, x[i]) || !inside(c.y, y[i])) continue;
    *svg += "<circle cx=\"" + px(place(c.x, x[i])) + "\" cy=\"" + px(place(c.y, y[i])) +
            "\" r=\"" + px(r) + "\" " + style + "/>\n";
  }
}

void draw_vline(std::string* svg, const chart& c, double x, const std::string& style) {
  // The negation also skips a NaN x.
  if (!(x >= c.x.lo && x <= c.x.hi)) return;
  const std::string at = px(place(c.x, x));
  *svg += "<line x1=\"" + at + "\" y1=\"" + px(c.top) + "\" x2=\"" + at + "\" y2=\"" +
          px(c.bottom) + "\" " + style + "/>\n";
}

// x0 and x1 may come in either order, since a rect must not have a negative width. There is no
// clip: an end outside the range reaches up to 2 % of the plot width past the edge.
void draw_bar(std::string* svg, const chart& c, double x0, double x1, double y_top,
              double height, const std::string& style) {
  const double a = place(c.x, x0), b = place(c.x, x1);
  *svg += "<rect x=\"" + px(std::min(a, b)) + "\" y=\"" + px(y_top) + "\" width=\"" +
          px(std::fabs(b - a)) + "\" height=\"" + px(height) + "\" " + style + "/>\n";
}

void draw_hline(std::string* svg, const chart& c, double x0, double x1, double y,
                const std::string& style) {
  *svg += "<line x1=\"" + px(place(c.x, x0)) + "\" y1=\"" + px(y) + "\" x2=\"" +
          px(place(c.x, x1)) + "\" y2=\"" + px(y) + "\" " + style + "/>\n";
}

void draw_text(std::string* svg, double x, double y, const std::string& text,
               const std::string& style) {
  *svg += "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\"" + (style.empty() ? "" : " ") +
          style + ">" + xml_escaped(text) + "</text>\n";
}

// An entry takes 30 pixels for the swatch, 7 for each byte of text and 18 as a gap: "median" takes
// 90. With a width of 200, a third such entry would start at 180 and end at 252, so it opens a new
// row.
int draw_legend(std::string* svg, double x, double y, double width,
                const std::vector<legend_entry>& entries) {
  double at = x;
  int rows = 1;
  for (const legend_entry& e : entries) {
    const double size = 30.0 + 7.0 * static_cast<double>(e.text.size()) + 18.0;
    // The gap after an entry does not count towards the limit. An entry wider than the whole
    // legend stays at the start of its row, as a new one would not help.
    if (at > x && at + size - 18.0 > x + width) {
      at = x;
      y += 18.0;
      ++rows;
    }
    if (e.line)
      *svg += "<line x1=\"" + px(at) + "\" y1=\"" + px(y - 4.0) + "\" x2=\"" +
              px(at + 22.0) + "\" y2=\"" + px(y - 4.0) + "\" " + e.style + "/>\n";
    else
      *svg += "<rect x=\"" + px(at) + "\" y=\"" + px(y - 10.0) +
              "\" width=\"22\" height=\"11\" " + e.style + "/>\n";
    draw_text(svg, at + 30.0, y, e.text, "");
    at += size;
  }
  // At least 1, even without entries.
  return rows;
}

}  // namespace peakrisk
