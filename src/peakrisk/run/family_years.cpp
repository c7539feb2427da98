/*
 * Fits a parametric family to the peak record and to each resample, and pairs every fit with the
 * truncated distribution its years are drawn from. The record's pair is needed first, because a
 * resample that cannot be drawn from its own fit borrows from it. Table values are drawn apart
 * from their conversion into years, and only that drawing takes the generator.
 */
#include "peakrisk/run/family_years.hpp"

#include "peakrisk/run/text.hpp"

namespace peakrisk {

family_years record_family_years(const run_setup& s) {
  family_years r;
  r.fit = fit_family(s.model, s.record.n, s.record.x());
  if (fitted(r.fit)) r.years = truncate(r.fit, s.min_conc, s.max_conc);
  return r;
}

step_result check_record_family(const run_setup& s) {
  if (!family_run(s)) return std::nullopt;
  const family_years r = record_family_years(s);
  const std::string name = row_of(s.model).name;
  // Asked before the interval: after a failed fit the years keep their default, which says nothing
  // about the concentrations.
  if (!fitted(r.fit))
    return failure{
        "the peak record cannot be fitted by the family " + name +
        (s.model == family::gev
             ? ": it needs 3 distinct peaks, its smallest making up less than 2/3 of them"
             : ": it needs 2 distinct peaks")};
  if (r.years.empty)
    return failure{"the allowed concentrations " + shortest_text(s.min_conc) + " to " +
                   shortest_text(s.max_conc) +
                   " cannot be reached: the record's fit by the family " + name +
                   " gives them no probability"};
  return std::nullopt;
}

double interval_probability(const family_interval& t) {
  return std::visit([](const auto& one) { return one.m.width; }, t.of);
}

family_years resample_family_years(lane_path path, const family_years& record,
                                   std::int32_t n, dvec x, double lo, double hi) {
  family_years f;
  const family_fit own = fit_family(path, record.fit.id, n, x);
  f.fit = fit_or_fallback(own, record.fit);
  if (!fitted(own)) {
    // Copied, not truncated again, so lo and hi must be the limits the record's years were made
    // with.
    f.years = record.years;
    return f;
  }
  f.years = truncate(f.fit, lo, hi);
  if (f.years.empty) {
    f.years = record.years;
    f.fit = record.fit;
    // The assignment above brought the record's flags; the resample's own replace them, with 16
    // added.
    f.fit.flags = own.flags | fit_interval_empty;
  }
  return f;
}

void draw_family_values(std::int32_t count, ivec values, generator& g) {
  draw_table_values(1, largest_table_value, count, values, g);
}

void family_years_log10(lane_path path, const family_years& f, std::int32_t count,
                        ivec values, dvec z) {
  draws_log10(path, f.years, count, values, z);
}

void family_years_of(const family_years& f, std::int32_t count, ivec values, dvec x) {
  draws(widest_lane_path(), f.years, count, values, x);
}

resample_fit_counts count_fits(const std::vector<std::uint32_t>& flags, std::int32_t m) {
  resample_fit_counts c;
  c.realizations = m;
  // Element 0 is unused. A vector shorter than m + 1 is read only to its end, so an empty one
  // gives zero counts beside realizations = m. One word can raise several counts.
  for (std::int32_t j = 1; j <= m && static_cast<std::size_t>(j) < flags.size(); ++j) {
    const std::uint32_t f = flags[static_cast<std::size_t>(j)];
    c.shape_at_bound += (f & fit_shape_at_bound) != 0;
    c.unfittable += (f & fit_unfittable) != 0;
    c.not_converged += (f & fit_not_converged) != 0;
    c.interval_empty += (f & fit_interval_empty) != 0;
  }
  return c;
}

}  // namespace peakrisk
