// The parametric families of the year-to-year spread, their names, and the
// value a maximum-likelihood fit gives.
//
// Names and parameter names are those of the site file's `family` and of the
// JSON results (one table, family_rows, so that the two cannot drift):
//   empirical-tail  the record's own distribution with its exponential tail
//                   (model/peaks.hpp): threshold, scale
//   lognormal       meanlog, sdlog (of the natural logarithm)
//   weibull         shape, scale
//   gumbel          location, scale (for maxima)
//   gev             location, scale, shape: F = exp(-(1 + shape z)^(-1/shape)),
//                   z = (x - location)/scale, shape > 0 heavy-tailed
//
// Rules every fit applies (the same for the record, a bootstrap resample and a
// parametric-bootstrap sample):
//  - A sample with fewer than 2 distinct values (3 for gev) cannot be fitted:
//    the likelihood has no maximum. gev also cannot be fitted when its
//    smallest value makes up 2/3 of the sample or more: with the shape at its
//    upper bound 1/2 the likelihood then grows without end as the scale
//    shrinks onto that value. Such a fit is flagged fit_unfittable; its
//    parameters are not estimates. fit_or_fallback gives the stated
//    replacement: the fit passed as the fallback (for a run's resample, the
//    record's own fit), still flagged, so that a run can count it.
//  - The gev shape is held to [-1/2, 1/2] (gev.hpp says why). A fit whose
//    maximum lies on a bound is flagged fit_shape_at_bound.
//  - Iterations are bounded; a fit that runs out of them keeps the best point
//    found and is flagged fit_not_converged (none of the test's samples, nor
//    of 20000 bootstrap resamples of the example and of an 8-year record,
//    does).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace peakrisk {

enum class family : std::int32_t { empirical_tail, lognormal, weibull, gumbel, gev };

struct family_row {
  family id;
  const char* name;
  std::int32_t n_parameters;
  const char* parameters[3];  // the JSON names, nullptr past n_parameters
};

// In the order of the enumeration; empirical-tail first, the default.
inline constexpr family_row family_rows[5] = {
    {family::empirical_tail, "empirical-tail", 2, {"threshold", "scale", nullptr}},
    {family::lognormal, "lognormal", 2, {"meanlog", "sdlog", nullptr}},
    {family::weibull, "weibull", 2, {"shape", "scale", nullptr}},
    {family::gumbel, "gumbel", 2, {"location", "scale", nullptr}},
    {family::gev, "gev", 3, {"location", "scale", "shape"}},
};

inline const family_row& row_of(family f) {
  return family_rows[static_cast<std::int32_t>(f)];
}

// The family of an exact name of the table; none for any other text.
std::optional<family> family_named(std::string_view name);

inline constexpr std::uint32_t fit_unfittable = 1u;
inline constexpr std::uint32_t fit_shape_at_bound = 2u;
inline constexpr std::uint32_t fit_not_converged = 4u;
inline constexpr std::uint32_t fit_fallback = 8u;  // parameters of the fallback fit

// One fit of n values: the parameters in the table's order, the
// log-likelihood at them (0 when unfittable) and what the rules did.
struct family_fit {
  family id = family::lognormal;
  std::int32_t n = 0;
  double parameters[3] = {0.0, 0.0, 0.0};
  double log_likelihood = 0.0;
  std::uint32_t flags = 0;
  std::int32_t iterations = 0;  // of the numerical solve (0: closed form)
};

inline bool fitted(const family_fit& f) {
  return (f.flags & fit_unfittable) == 0;
}

// f itself when it was fitted; otherwise fallback's parameters and
// log-likelihood with f's flags and fit_fallback added.
family_fit fit_or_fallback(const family_fit& f, const family_fit& fallback);

}  // namespace peakrisk
