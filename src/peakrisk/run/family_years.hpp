// The years of a run with a parametric family (setup.model, families/):
// each realization's bootstrap resample is fitted by maximum likelihood and
// its years are drawn by inversion of that fit truncated to the allowed
// interval, x = F^-1(F(lo) + u (F(hi) - F(lo))), one uniform of the run's
// stream a year (families/interval.hpp): no rejection, no loop.
//
// The drawing thread draws what the default model draws, the resample, the
// slope and the intercept, and then one table value a year, every one
// accepted (so the stream moves as n_inner calls of uniform01 move it); the
// finishing thread fits the resample and makes the years, so that the fit
// costs the drawing nothing and every value is the same on any thread.
//
// The rules for a resample that cannot be drawn from its own fit, applied
// the same way on every path and counted (its flags, in the loop's result):
//  - an unfittable resample (families/fit.hpp: fewer than 2 distinct peaks,
//    3 for gev, or a gev resample whose smallest peak makes up 2/3 of it)
//    draws its years from the record's own fit (fit_fallback);
//  - a gev fit whose shape lies on its bound -1/2 or 1/2 is drawn from as it
//    is, the maximum of the likelihood over the allowed shapes, and counted;
//  - a fit that gives the allowed interval no probability in doubles
//    (interval_empty) draws its years from the record's own fit as well.
// The record's own fit must be fittable and give the interval probability,
// or the run fails before it starts (check_record_family). The nominal pass
// draws its n_nominal concentrations from the record's fit the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "peakrisk/families/family.hpp"
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/lanes.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/setup.hpp"

namespace peakrisk {

// A flag beside those of families/fit.hpp: the resample's fit gave the
// allowed interval no probability, and the record's fit was drawn.
inline constexpr std::uint32_t fit_interval_empty = 16u;

inline bool family_run(const run_setup& s) {
  return s.model != family::empirical_tail;
}

// A fit with the truncated distribution its years are drawn from.
struct family_years {
  family_fit fit;
  family_interval years;
};

// The record's own fit by the set-up's family, and its interval.
family_years record_family_years(const run_setup& setup);

// That the record's fit can be drawn from: fitted, and giving the allowed
// interval some probability.
step_result check_record_family(const run_setup& setup);

// The probability F(hi) - F(lo) of an interval.
double interval_probability(const family_interval& t);

// The fit of the resample x[1..n] (sorted) by the rules above, record
// being record_family_years of the run, on the path's lanes.
family_years resample_family_years(lane_path path, const family_years& record,
                                   std::int32_t n, dvec x, double lo, double hi);

// The table values of count years, every one accepted, into values[1..count].
void draw_family_values(std::int32_t count, ivec values, generator& g);

// z[i] = log10 of the year of table value values[i], i = 1..count, on the
// path's lanes (the same bits on every path).
void family_years_log10(lane_path path, const family_years& f, std::int32_t count,
                        ivec values, dvec z);

// The same years themselves.
void family_years_of(const family_years& f, std::int32_t count, ivec values, dvec x);

// What the rules did over a run's realizations, from their flags[1..m].
struct resample_fit_counts {
  std::int32_t realizations = 0;
  std::int32_t shape_at_bound = 0;  // gev: the shape held at -1/2 or 1/2
  std::int32_t unfittable = 0;      // the record's fit drawn instead
  std::int32_t not_converged = 0;   // the best point found drawn from
  std::int32_t interval_empty = 0;  // the record's fit drawn instead
};
resample_fit_counts count_fits(const std::vector<std::uint32_t>& flags, std::int32_t m);

}  // namespace peakrisk
