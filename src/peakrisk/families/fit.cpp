/*
 * Finds a family by its exact table name, and swaps an unfittable fit for a given one while
 * keeping its own n.
 */
#include "peakrisk/families/fit.hpp"

namespace peakrisk {

std::optional<family> family_named(std::string_view name) {
  for (const family_row& r : family_rows)
    if (name == r.name) return r.id;
  return std::nullopt;
}

family_fit fit_or_fallback(const family_fit& f, const family_fit& fallback) {
  if (fitted(f)) return f;
  family_fit r = fallback;
  r.n = f.n;
  r.flags = f.flags | fit_fallback;
  return r;
}

}  // namespace peakrisk
