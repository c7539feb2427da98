/*
 * Draws one table value per nominal concentration, turns the values into doses through the family
 * fit or the record's quantiles, and gives each dose its risk.
 */
#include "peakrisk/run/nominal.hpp"

#include "peakrisk/model/dose_response.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/run/family_years.hpp"

namespace peakrisk {

void draw_nominal_values(value_range accepted, ivec values, generator& g) {
  draw_table_values(accepted.first, accepted.last, n_nominal, values, g);
}

nominal_curve nominal_pass(const run_setup& setup, value_range accepted, generator& g) {
  const peak_record& r = setup.record;
  const owned_ivector values(1, n_nominal);
  // The pass uses g nowhere else, so draw_nominal_values alone leaves it in the same state.
  draw_nominal_values(accepted, values.get(), g);
  nominal_curve curve;
  const dvec doses = curve.doses.get(), risks = curve.risks.get();
  if (family_run(setup))
    family_years_of(record_family_years(setup), n_nominal, values.get(), doses);
  else
    peak_quantiles(r.n, r.tail, r.x(), r.scale, n_nominal, values.get(), doses);
  for (std::int32_t i = 1; i <= n_nominal; ++i)
    risks[i] = probit_risk(doses[i], setup.slope, setup.intercept);
  // Reorders both together, so each risk stays with its dose.
  sort2(n_nominal, doses, risks);
  return curve;
}

}  // namespace peakrisk
