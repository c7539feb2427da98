#include "peakrisk/writers/internal/html_page.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk {

// The smallest positive and the largest of the values, for a log axis; at
// most `decades` decades below the largest.
void log_range(const std::vector<std::vector<double>>& series, double decades, double* lo,
               double* hi) {
  double small = 0.0, large = 0.0;
  for (const auto& s : series)
    for (double v : s) {
      if (v > 0.0 && (small == 0.0 || v < small)) small = v;
      large = std::max(large, v);
    }
  if (!(large > 0.0)) {
    small = 1e-12;
    large = 1.0;
  }
  small = std::max(small, large * portable_pow(10.0, -decades));
  if (!(large > small * 1.0001)) {
    small /= 2.0;
    large *= 2.0;
  }
  // A little room above and below, so that no line runs along the frame; a
  // ratio beyond the doubles (from values near the smallest) in decades.
  const double ratio = large / small;
  const double room =
      std::isfinite(ratio)
          ? portable_pow(ratio, 0.03)
          : portable_pow(10.0, 0.03 * (portable_log10(large) - portable_log10(small)));
  *lo = small / room;
  *hi = large * room;
}

std::string plain(double x, int significant) {
  const double a = std::fabs(x);
  if (a == 0.0) return "0";
  if (!(a >= 1e-3 && a < 1e6)) return scientific_text(x, significant);
  const int magnitude = static_cast<int>(std::floor(portable_log10(a)));
  return fixed_text(x, std::max(0, significant - 1 - magnitude));
}

std::string sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string needs_text(std::int32_t n_outer, const table_cell& cell) {
  const std::int64_t need = realizations_for(n_outer, cell, 0.1);
  return need < std::numeric_limits<std::int64_t>::max()
             ? "needs " + std::to_string(need) + " realizations"
             : "no count of realizations brings it within 10 %";
}

}  // namespace peakrisk
