// Rank correlation of an output with its uncertain inputs: Spearman's
// coefficient, its confidence interval, and the partial rank correlation.
//
// Ranks are mid-ranks: tied values share the mean of the positions they
// occupy in the sorted order, so that ties neither add nor remove rank
// variation. Spearman's coefficient is Pearson's correlation of the mid-ranks,
// its sums taken in index order.
//
// A series whose values are all equal has no rank variation and its
// correlation is 0/0. It is reported as 0 with a note instead of a NaN, and
// the partial correlations of the other inputs leave it out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace peakrisk {

enum class correlation_note {
  none,
  constant_input,     // the input series is all equal
  constant_output,    // the output series is all equal
  input_determined,   // partial: the other inputs determine this input
  output_determined,  // partial: the other inputs determine the output
};

struct correlation {
  double r = 0.0;  // in [-1, 1]; 0 whenever note is not none
  correlation_note note = correlation_note::none;
};

struct interval {
  double lower = 0.0;
  double upper = 0.0;
};

// The mid-ranks (1..n) of x[0..n-1].
std::vector<double> mid_ranks(std::span<const double> x);

// Pearson's correlation of two series of equal length; a constant x gives
// constant_input, else a constant y constant_output.
correlation pearson(std::span<const double> x, std::span<const double> y);

// Spearman's coefficient: pearson of the mid-ranks.
correlation rank_correlation(std::span<const double> x, std::span<const double> y);

// The 95 % interval of a rank correlation r over m pairs, by Fisher's
// z = atanh(r) with the variance 1.06 / (m - 3) that suits Spearman's
// coefficient: tanh(z -+ 1.96 sqrt(1.06 / (m - 3))). |r| = 1 gives [r, r],
// m <= 3 the whole [-1, 1].
interval fisher_interval(double r, std::int64_t m);

// The partial correlation of each of p inputs with the output, given the
// other p - 1 inputs, from the (p + 1) x (p + 1) correlation matrix c
// (row-major, inputs first, the output last; a constant series has 0 in its
// whole row and column, its diagonal included). Given mid-rank correlations these are the
// partial rank correlations. The other inputs are eliminated one by one in
// index order (Gaussian elimination of the correlation matrix); an input
// that earlier ones determine adds nothing and is passed over.
std::vector<correlation> partial_correlations(std::span<const double> c, int p);

// What the rank correlations say of one output's dependence on each input.
struct rank_importance {
  std::vector<correlation> spearman;        // one per input
  std::vector<interval> spearman_interval;  // [0, 0] where spearman has a note
  std::vector<correlation> partial;         // given the other inputs
};

// rank_correlation, fisher_interval and the partial rank correlations of the
// output with each of the inputs (every series as long as the output).
rank_importance rank_importance_of(std::span<const std::vector<double>> inputs,
                                   std::span<const double> output);

}  // namespace peakrisk
