/*
 * Holds the table that pairs each output with the function that builds its bytes from a finished
 * run's products. Rows are found by index elsewhere, with the three files at 0 to 2, so their
 * order matters as much as their content.
 */
#include "peakrisk/engine/outputs.hpp"

#include "peakrisk/writers/classic_files.hpp"
#include "peakrisk/writers/further_files.hpp"

namespace peakrisk {

// The three files first, in the card's order; then the further outputs in
// the order their options are listed.
const std::array<output_row, n_outputs> output_table = {{
    {"dose_risk", "dose-risk file", nullptr, ".dr", 2, false, false,
     [](const run_products& p) { return dose_risk_file(p.curve); }},
    {"percentiles", "percentile file", nullptr, ".pct", 3, false, false,
     [](const run_products& p) {
       return percentile_file(p.loop.pct.get(), p.setup.n_outer);
     }},
    {"report", "report file", nullptr, ".rpt", 4, false, false,
     [](const run_products& p) {
       // Only a family run passes fit counts, tallied over the n_outer realizations; other runs
       // call the shorter form.
       if (!family_run(p.setup)) return report_file(p.setup, p.record, p.loop.pct.get());
       const resample_fit_counts fits = count_fits(p.loop.fit_flags, p.setup.n_outer);
       return report_file(p.setup, p.record, p.loop.pct.get(), &fits);
     }},
    {"html", "HTML report", "--html", ".html", 0, true, true,
     [](const run_products& p) {
       // Both pointers are dereferenced unchecked: needs_grid in this row is what asks for the
       // findings.
       return html_report(p.setup, p.record, *p.findings, *p.decision);
     }},
    {"json", "JSON results", "--json", ".json", 0, true, true,
     [](const run_products& p) {
       return json_results(p.setup, p.record, *p.findings, *p.decision);
     }},
    {"realizations", "realizations file", "--realizations", ".csv", 0, true, false,
     [](const run_products& p) {
       // The log is dereferenced unchecked, which relies on this row's needs_log.
       return realizations_file(*p.log, p.setup.n_outer, p.setup.n_inner, p.setup.model,
                                p.loop.fit_flags);
     }},
}};

std::string name_source(const output_row& row) {
  return row.option != nullptr ? std::string(row.option)
                               : "input item " + std::to_string(row.item);
}

}  // namespace peakrisk
