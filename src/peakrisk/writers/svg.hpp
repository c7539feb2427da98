// A small writer of SVG charts for the HTML report: linear and log scales
// with readable ticks, polylines, filled bands, bars, markers and text, all
// appended to a string. Coordinates are written with one decimal in the C++
// library's character conversion, so the pictures do not depend on the
// locale.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace peakrisk {

// Data values lo..hi (lo < hi; lo > 0 on a log scale) onto the pixels
// from..to.
struct scale {
  double lo = 0.0;
  double hi = 1.0;
  bool log = false;
  double from = 0.0;
  double to = 1.0;
};

// The pixel of v. Values beyond the range, and on a log scale values that
// are not positive, go to just beyond its nearer end, where the clipping of
// the plot area hides what lies outside.
double place(const scale& s, double v);

// A tick: its value and its label as SVG text content (empty for a minor
// tick). Log scales label powers of ten (as 10 with a raised exponent
// beyond 0.001..10000) and, over spans of less than three decades, the
// 2 and 5 between them; spans of less than a decade get the ticks a linear
// scale would. Over more than 32 decades only the labelled powers get one.
struct tick {
  double value = 0.0;
  std::string label;
};
std::vector<tick> ticks(const scale& s);

// A chart: the picture's size and its plot area (left..right, top..bottom in
// pixels), x running rightwards and y upwards over the area.
struct chart {
  std::string id;  // unique on the page
  double width = 0.0;
  double height = 0.0;
  double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;
  scale x, y;
};

// A data range that a scale can draw, unchanged where it is one: finite,
// lo < hi with room for ticks, and on a log scale lo > 0.
// Another range is put around what it holds, its ends kept within the
// doubles: on a linear scale widened by 5 % about its middle, on a log scale
// to at least a decade, below its upper end where it has one.
void drawable_range(double* lo, double* hi, bool log);

// A chart of the given size whose plot area keeps the margins, over the data
// ranges of x and y, each made drawable first. Any finite data, and NaN too,
// gives a picture: no range makes a tick loop run long.
chart make_chart(const std::string& id, double width, double height, double margin_left,
                 double margin_right, double margin_top, double margin_bottom,
                 double x_lo, double x_hi, bool x_log, double y_lo, double y_hi,
                 bool y_log);

// <svg> with a title that names the chart for readers and assistive tools,
// and </svg>.
void open_svg(std::string* svg, const chart& c, const std::string& title);
void close_svg(std::string* svg);

// The frame of the plot area, grid lines and ticks with their labels on both
// axes, and the axis labels (y written upwards). An empty y label leaves the
// y axis without ticks (for charts whose y axis is drawn by hand).
void draw_axes(std::string* svg, const chart& c, const std::string& x_label,
               const std::string& y_label);

// A polyline through the points (x[i], y[i]), clipped to the plot area;
// `style` holds SVG attributes (stroke="..." ...).
void draw_line(std::string* svg, const chart& c, std::span<const double> x,
               std::span<const double> y, const std::string& style);

// The filled area between two lines: along (x1, y1) and back along (x2, y2).
void draw_band(std::string* svg, const chart& c, std::span<const double> x1,
               std::span<const double> y1, std::span<const double> x2,
               std::span<const double> y2, const std::string& style);

// A round marker of radius r pixels at each point (x[i], y[i]) inside the
// plot area; points outside it are left out.
void draw_points(std::string* svg, const chart& c, std::span<const double> x,
                 std::span<const double> y, double r, const std::string& style);

// A vertical line in data units at x, over the whole plot area.
void draw_vline(std::string* svg, const chart& c, double x, const std::string& style);

// A rectangle in data units x0..x1 and pixels y_top..y_top + height.
void draw_bar(std::string* svg, const chart& c, double x0, double x1, double y_top,
              double height, const std::string& style);

// A horizontal line in data units x0..x1 at pixel row y.
void draw_hline(std::string* svg, const chart& c, double x0, double x1, double y,
                const std::string& style);

// Text at pixel (x, y); `style` as above (text-anchor="end" ...).
void draw_text(std::string* svg, double x, double y, const std::string& text,
               const std::string& style);

// An entry of a legend: a swatch (a line when `line` is true, else a filled
// box) in `style`, and its text.
struct legend_entry {
  bool line = false;
  std::string style;
  std::string text;
};

// The entries left to right from pixel (x, y) (the baseline of the first
// row), a new row 18 pixels further down whenever the next would reach past
// x + width; text widths are estimated at 7 pixels a character. Returns the
// number of rows.
int draw_legend(std::string* svg, double x, double y, double width,
                const std::vector<legend_entry>& entries);

// The text with &, <, > and quotes escaped for XML, and U+FFFD for each
// byte that is not part of well-formed UTF-8 or is a control character
// that XML refuses.
std::string xml_escaped(const std::string& text);

// A pixel or size as written: one decimal.
std::string px(double v);

}  // namespace peakrisk
