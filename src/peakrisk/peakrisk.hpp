// Every entry point of peakrisk, for programs that link peakrisk::core.
//
// The layers, lowest first; each calls only the ones above it in this list.
// Families marked "library" are offered to other programs; the risk
// assessment run itself never calls them.
#pragma once

// Numerical support: fatal exits, one-based arrays, the exponential and
// logarithms with the same bits on every machine, sorts, selection, moments,
// rounding.
#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/numeric/moment.hpp"
#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/numeric/rounding.hpp"
#include "peakrisk/numeric/select.hpp"
#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/numeric/tensors.hpp"  // library: three-dimensional tensors
#include "peakrisk/numeric/views.hpp"    // library: sub-matrices and views

// Random sources: the uniform generator and its seeding, normal deviates,
// the normal cumulative distribution.
#include "peakrisk/random/normal.hpp"
#include "peakrisk/random/normal_cdf.hpp"
#include "peakrisk/random/uniform.hpp"

// Stochastic model of the run: the peak distribution with its exponential
// tail and the bootstraps of the record (resample_peaks_offset and
// empirical_deviate are library only), the table values it accepts, the
// correlated dose-response draw.
#include "peakrisk/model/acceptance.hpp"
#include "peakrisk/model/dose_response.hpp"
#include "peakrisk/model/peaks.hpp"

// Distribution library (library): variates, special functions, the inverse
// normal and parameter conversions.
#include "peakrisk/distributions/conversions.hpp"
#include "peakrisk/distributions/elementary.hpp"
#include "peakrisk/distributions/gamma_family.hpp"
#include "peakrisk/distributions/inverse_normal.hpp"
#include "peakrisk/distributions/special.hpp"
#include "peakrisk/distributions/trunc_exp.hpp"

// Analysis of the realizations: rank correlation and partial rank
// correlation, quantiles by rank with their intervals, running quantiles,
// curve grids.
#include "peakrisk/analysis/correlation.hpp"
#include "peakrisk/analysis/curves.hpp"
#include "peakrisk/analysis/order_statistics.hpp"

// Risk assessment driver: the program's run, its input and its outputs.
#include "peakrisk/driver/command_line.hpp"
#include "peakrisk/driver/console.hpp"
#include "peakrisk/driver/echo.hpp"
#include "peakrisk/driver/findings.hpp"
#include "peakrisk/driver/format.hpp"
#include "peakrisk/driver/html_report.hpp"
#include "peakrisk/driver/input.hpp"
#include "peakrisk/driver/json_report.hpp"
#include "peakrisk/driver/nominal.hpp"
#include "peakrisk/driver/output.hpp"
#include "peakrisk/driver/program.hpp"
#include "peakrisk/driver/report.hpp"
#include "peakrisk/driver/results.hpp"
#include "peakrisk/driver/run_record.hpp"
#include "peakrisk/driver/run_state.hpp"
#include "peakrisk/driver/sampling.hpp"
#include "peakrisk/driver/setup.hpp"
#include "peakrisk/driver/simulation.hpp"
#include "peakrisk/driver/svg.hpp"
