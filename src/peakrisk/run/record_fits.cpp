/*
 * Fits the peak record with each family in family_rows, picks the parametric family with the least
 * AIC, and tests the peaks for a trend over their years. Each family's bootstrap seed comes from
 * the run's seed and the family alone, so a row does not depend on which rows were made before it.
 */
#include "peakrisk/run/record_fits.hpp"

#include "peakrisk/numeric/owned.hpp"

namespace peakrisk {

namespace {

record_fit_row fit_one(const run_setup& s, family f, std::uint64_t run_seed) {
  const peak_record& r = s.record;
  const dvec x = r.x();
  record_fit_row row;
  row.id = f;
  const std::uint64_t seed = bootstrap_seed(run_seed, f);
  if (f == family::empirical_tail) {
    row.fitted = true;
    row.tail = fit_tail(r.n, r.tail, x);
    row.statistics = row.tail.statistics;
    row.bootstrap = tail_bootstrap(row.tail, seed, record_fit_samples);
    return row;
  }
  row.fit = fit_family(f, r.n, x);
  row.fitted = fitted(row.fit);
  // Errors, AIC, BIC and bootstrap keep their defaults in such a row, so readers must test fitted
  // first: its aic of 0.0 is not a result.
  if (!row.fitted) return row;
  row.errors = standard_errors(row.fit, r.n, x);
  row.aic = aic(row.fit);
  row.bic = bic(row.fit);
  row.statistics = goodness_of_fit(row.fit, r.n, x);
  row.bootstrap = parametric_bootstrap(row.fit, r.n, x, seed, record_fit_samples);
  return row;
}

}  // namespace

std::vector<record_fit_row> fit_record_families(const run_setup& setup,
                                                std::uint64_t run_seed) {
  std::vector<record_fit_row> rows;
  for (const family_row& row : family_rows)
    rows.push_back(fit_one(setup, row.id, run_seed));
  return rows;
}

std::optional<family> best_by_aic(const std::vector<record_fit_row>& rows) {
  std::optional<family> best;
  double least = 0.0;
  for (const record_fit_row& row : rows) {
    if (row.id == family::empirical_tail || !row.fitted) continue;
    // The comparison is strict, so the earlier row wins a tie: 210.4, 208.1, 208.1 gives the
    // second.
    if (!best || row.aic < least) {
      best = row.id;
      least = row.aic;
    }
  }
  return best;
}

std::optional<trend_result> record_trend(const std::vector<std::int32_t>& years,
                                         const std::vector<double>& peaks) {
  // Years and peaks are paired by position, so lists of unequal length give no trend.
  if (years.empty() || years.size() != peaks.size()) return std::nullopt;
  const auto n = static_cast<std::int32_t>(peaks.size());
  const owned_dvector t(1, n), x(1, n);
  for (std::int32_t i = 1; i <= n; ++i) {
    t[i] = years[static_cast<std::size_t>(i - 1)];
    x[i] = peaks[static_cast<std::size_t>(i - 1)];
  }
  return mann_kendall(n, t.get(), x.get());
}

}  // namespace peakrisk
