// What can fail in the model's own distribution (model/peaks.hpp): its
// exponential tail against the k largest peaks.
//
// The body, the piecewise-linear empirical distribution, passes through the
// record by construction, so a test of it could not fail. The tail beyond
// the threshold x[n-k] is exponential with the scale of tail_scale, which
// makes the distribution's mean equal the record's: mean excess + x[n-k] /
// (2k). It is not the exponential fit to the excesses (whose scale, their
// mean, is mean_excess here): for the bundled example's 36 peaks, k = 3,
// 24.75 against 12.0.
//
// The statistics that apply are those of the k largest peaks y(1..k) against
// the tail's distribution of the excess, G(y) = 1 - exp(-(y - x[n-k])/scale):
// KS, CvM and AD of goodness.hpp on those k values, and the log-likelihood of
// the k excesses under it. No standard errors (the threshold is an order
// statistic and the scale is not a likelihood estimate) and no AIC or BIC
// (the body has no parameter count to compare). A peak among the k largest
// equal to the threshold (a tie) lies where G = 0: its ln G is taken as
// ln(2^-1074) = -744.44, the logarithm of the smallest double, so that A2
// stays finite, and the fit says so (tie_at_threshold).
//
// The AD p-value by the same parametric bootstrap (goodness.hpp): k excesses
// drawn from the tail, the scale found again by the model's own rule with
// the threshold kept (mean excess + x[n-k] / (2k)), A2 against that.
#pragma once

#include <cstdint>

#include "peakrisk/families/goodness.hpp"
#include "peakrisk/numeric/arrays.hpp"

namespace peakrisk {

struct tail_fit {
  std::int32_t n = 0, k = 0;
  double threshold = 0.0;       // x[n-k]
  double scale = 0.0;           // tail_scale(n, k, x)
  double mean_excess = 0.0;     // the exponential fit to the excesses
  double log_likelihood = 0.0;  // of the k excesses under the tail
  fit_statistics statistics;
  bool tie_at_threshold = false;
};

// For a record x[1..n] sorted ascending, 1 <= k <= n - 1 (model/peaks.hpp).
tail_fit fit_tail(std::int32_t n, std::int32_t k, dvec x);

bootstrap_result tail_bootstrap(const tail_fit& fit, std::uint64_t seed,
                                std::int32_t samples = 999);

}  // namespace peakrisk
