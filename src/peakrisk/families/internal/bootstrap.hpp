// The loop of a parametric bootstrap, shared by the parametric families and
// the empirical tail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "peakrisk/families/goodness.hpp"
#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/numeric/select.hpp"
#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/numeric/views.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk::families_detail {

// m values a sample; draw(u) the null model's value of a uniform; refit(m,
// sorted sample, lower, upper, flags) fits the sample, writes F*(x*(i)) and
// S*(x*(i)) into lower[1..m] and upper[1..m] and returns its A2;
// place(p, q) maps a point held as both tail probabilities (each at least
// 1e-300, so that no quantile is infinite) onto the fitted scale. ad the
// observed statistic.
template <class Draw, class Refit, class Place>
bootstrap_result run_bootstrap(std::int32_t m, double ad, std::int32_t samples,
                               generator& g, Draw draw, Refit refit, Place place) {
  bootstrap_result r;
  r.samples = samples;
  owned_dvector x(1, m), lower(1, m), upper(1, m);
  std::vector<double> placed(static_cast<std::size_t>(m) * samples);
  for (std::int32_t b = 0; b < samples; ++b) {
    for (std::int32_t i = 1; i <= m; ++i) x[i] = draw(uniform01(g));
    sort(static_cast<std::uint32_t>(m), x.get());
    std::uint32_t flags = 0;
    const double ad_b = refit(m, x.get(), lower.get(), upper.get(), &flags);
    r.at_least += ad_b >= ad;
    r.unfittable += (flags & fit_unfittable) != 0;
    r.shape_at_bound += (flags & fit_shape_at_bound) != 0;
    r.not_converged += (flags & fit_not_converged) != 0;
    for (std::int32_t i = 1; i <= m; ++i)
      placed[static_cast<std::size_t>(i - 1) * samples + b] =
          place(std::max(lower[i], 1e-300), std::max(upper[i], 1e-300));
  }
  r.ad_p = (1.0 + r.at_least) / (samples + 1.0);
  std::int32_t low_rank = static_cast<std::int32_t>(0.025 * (samples + 1.0));
  if (low_rank < 1) low_rank = 1;
  const std::int32_t high_rank = samples + 1 - low_rank;
  // The two ranks of each column by selection (numeric/select.hpp), the
  // values a sort would put there.
  const std::int32_t ranks[2] = {low_rank, high_rank};
  for (std::int32_t i = 1; i <= m; ++i) {
    double* column = placed.data() + static_cast<std::ptrdiff_t>(i - 1) * samples;
    double ends[2];
    select_ranks(static_cast<std::uint32_t>(samples), convert_dvector(column, 1, samples),
                 ranks, 2, ends);
    r.positions.push_back((i - 0.5) / m);
    r.fitted.push_back(place(r.positions.back(), 1.0 - r.positions.back()));
    r.lower.push_back(ends[0]);
    r.upper.push_back(ends[1]);
  }
  return r;
}

}  // namespace peakrisk::families_detail
