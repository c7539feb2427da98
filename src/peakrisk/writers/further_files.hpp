// The further outputs, which describe the realizations one by one and the
// findings over them: the realizations file (CSV), the JSON results and the
// HTML report, each as the bytes to write. None of them changes a byte of
// the three files or of the console.
//
// The JSON results hold everything the HTML report shows, as one object
// whose members and their order a test pins (json_results_test.cpp);
// session, last, holds the command line and the times, the only members
// that differ between runs of the same seed and input. Numbers are
// written in their shortest exact form; a number that is not defined (a
// ratio over a zero) is null.
//
// The HTML report is one self-contained page that needs no script and no
// other file, its charts inline SVG (svg.hpp), its styles inline; it reads
// the same on screen, printed or saved as PDF. It is also well-formed XML.
// It opens with the answer (writers/internal/html_page.hpp): the decision
// panel for the run's decision statistic and its targets, the headline
// chart, the record's key facts and the notes, which fill page 1 when
// printed; then a summary in sentences, and its sections, numbered in
// order: the record of the run (the input, by the
// card's items or the site file's keys, with n, k, units and years, the
// probit line, counts, version, seed and the command that repeats the run,
// a site file's text,
// and, between the comments <!-- session --> and <!-- /session -->, the
// command line and the times, the only parts that differ between runs of
// one seed and input); the family of CDFs and the dose-risk curve with its
// uncertainty, each with a line at every target; the risk above the
// targets; the record's fit; the uncertainty importance; convergence and
// the precision of the table's cells at the run's tolerance; the
// variability/uncertainty ratios; the model's assumptions. Every interval
// printed is rounded outward.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/writers/run_record.hpp"

namespace peakrisk {

// A header line, then line j for realization j: index, drawn slope, drawn
// intercept, resample mean, resample tail scale, resample maximum, the five
// percentiles and the mean risk, and for each target of the log the share
// of its n_inner years above it ("above_1e-04"), separated by commas, each
// number in its shortest exact form.
// A family run adds, for its fit of each resample, a column per parameter
// ("fit_shape") and what the rules did to the fit ("fit_rule": fitted,
// shape held at its bound, not fittable or no probability in the interval,
// the record's fit drawn for the last two).
std::string realizations_file(const realization_log& log, std::int32_t n_outer,
                              std::int32_t n_inner, family model = family::empirical_tail,
                              const std::vector<std::uint32_t>& fit_flags = {});

std::string json_results(const run_setup& setup, const run_record& record,
                         const run_findings& findings, const decision_findings& decision);

std::string html_report(const run_setup& setup, const run_record& record,
                        const run_findings& findings, const decision_findings& decision);

}  // namespace peakrisk
