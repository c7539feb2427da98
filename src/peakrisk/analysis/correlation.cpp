/*
 * Ranks every series, correlates the ranks pairwise and derives both plain and partial
 * coefficients from them. rank_importance_of drives the path: it ranks the inputs, then the
 * output, fills a symmetric matrix through pearson and hands it to partial_correlations. A
 * constant series enters that matrix with a zero diagonal, which is how the elimination recognises
 * it.
 */
#include "peakrisk/analysis/correlation.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "peakrisk/numeric/exp_log.hpp"

namespace peakrisk {

namespace {

// An empty series counts as all equal, and x[0] is then never read. A NaN makes the answer false,
// since it does not equal itself.
bool all_equal(std::span<const double> x) {
  return std::all_of(x.begin(), x.end(), [&](double v) { return v == x[0]; });
}

// A residual variance this small, against the variance 1 of the series
// itself, leaves no variation of the series' own: the series is a linear
// function of those eliminated (up to the rounding of the elimination).
constexpr double determined = 1e-10;

}  // namespace

std::vector<double> mid_ranks(std::span<const double> x) {
  const std::size_t n = x.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The values must be free of NaN, which would break the strict weak order that the sort relies
  // on.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
  std::vector<double> ranks(n);
  // For 10, 20, 20, 30 the tied group starts at i = 1 and ends with j = 3, so both members get 0.5
  // * (2 + 3) = 2.5 and the ranks are 1, 2.5, 2.5, 4.
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && x[order[j]] == x[order[i]]) ++j;
    // Positions i + 1 .. j share their mean.
    const double rank = 0.5 * (static_cast<double>(i + 1) + static_cast<double>(j));
    for (std::size_t t = i; t < j; ++t) ranks[order[t]] = rank;
    i = j;
  }
  return ranks;
}

correlation pearson(std::span<const double> x, std::span<const double> y) {
  // Constancy is tested on the values and not on sxx, because a rounded mean can leave a constant
  // series a tiny nonzero sum of squares.
  if (x.empty() || all_equal(x)) return {0.0, correlation_note::constant_input};
  if (all_equal(y)) return {0.0, correlation_note::constant_output};
  const auto n = static_cast<double>(x.size());
  double sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
  }
  const double mx = sx / n, my = sy / n;
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double dx = x[i] - mx, dy = y[i] - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  return {std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0), correlation_note::none};
}

correlation rank_correlation(std::span<const double> x, std::span<const double> y) {
  return pearson(mid_ranks(x), mid_ranks(y));
}

interval fisher_interval(double r, std::int64_t m) {
  // Both exits come before the formula: atanh is infinite at 1, and m - 3 must be positive. For r
  // = 0 and m = 103, half is 1.96 * sqrt(0.0106) = 0.202 and the interval about -0.199..0.199.
  if (std::fabs(r) >= 1.0) return {r, r};
  if (m <= 3) return {-1.0, 1.0};
  const double z = portable_atanh(r);
  const double half = 1.96 * std::sqrt(1.06 / static_cast<double>(m - 3));
  return {portable_tanh(z - half), portable_tanh(z + half)};
}

std::vector<correlation> partial_correlations(std::span<const double> c, int p) {
  const int size = p + 1, out = p;
  std::vector<correlation> result(static_cast<std::size_t>(p));
  for (int input = 0; input < p; ++input) {
    // Elimination overwrites the matrix and leaves out a different row for each input, so each
    // pass starts from a new copy.
    std::vector<double> a(c.begin(), c.end());
    auto at = [&](int i, int j) -> double& {
      return a[static_cast<std::size_t>(i * size + j)];
    };
    correlation& r = result[static_cast<std::size_t>(input)];
    if (at(input, input) == 0.0) {
      r.note = correlation_note::constant_input;
      continue;
    }
    if (at(out, out) == 0.0) {
      r.note = correlation_note::constant_output;
      continue;
    }
    for (int k = 0; k < p; ++k) {
      if (k == input) continue;
      const double pivot = at(k, k);
      // A constant input has pivot 0 and one determined by those already eliminated a pivot near
      // 0; dividing by either would blow up rounding noise.
      if (pivot <= determined) continue;
      for (int i = 0; i < size; ++i) {
        if (i == k) continue;
        const double f = at(i, k) / pivot;
        for (int j = 0; j < size; ++j)
          if (j != k) at(i, j) -= f * at(k, j);
      }
      // With row and column k cleared, f is 0 for that row in later steps, so an eliminated input
      // takes no further part.
      for (int i = 0; i < size; ++i) at(i, k) = at(k, i) = 0.0;
    }
    // What remains are the residual variances and covariance of this input and the output. With
    // correlations 0.5 between two inputs and 0.6 and 0.5 to the output, the first input gets (0.6
    // - 0.25) / sqrt(0.75 * 0.75) = 0.467.
    const double vi = at(input, input), vo = at(out, out);
    if (vi <= determined)
      r.note = correlation_note::input_determined;
    else if (vo <= determined)
      r.note = correlation_note::output_determined;
    else
      r.r = std::clamp(at(input, out) / std::sqrt(vi * vo), -1.0, 1.0);
  }
  return result;
}

rank_importance rank_importance_of(std::span<const std::vector<double>> inputs,
                                   std::span<const double> output) {
  const std::size_t p = inputs.size(), size = p + 1;
  std::vector<std::vector<double>> ranks;
  for (const auto& x : inputs) ranks.push_back(mid_ranks(x));
  ranks.push_back(mid_ranks(output));
  std::vector<double> c(size * size);
  for (std::size_t i = 0; i < size; ++i) {
    c[i * size + i] = all_equal(ranks[i]) ? 0.0 : 1.0;
    for (std::size_t j = i + 1; j < size; ++j)
      c[i * size + j] = c[j * size + i] = pearson(ranks[i], ranks[j]).r;
  }
  rank_importance result;
  for (std::size_t i = 0; i < p; ++i) {
    // Computed again because the matrix holds only the coefficient, while the note decides whether
    // an interval is formed.
    const correlation r = pearson(ranks[i], ranks.back());
    result.spearman.push_back(r);
    result.spearman_interval.push_back(
        r.note == correlation_note::none
            ? fisher_interval(r.r, static_cast<std::int64_t>(output.size()))
            : interval{});
  }
  result.partial = partial_correlations(c, static_cast<int>(p));
  return result;
}

}  // namespace peakrisk
