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
#include "peakrisk/numeric/lanes.hpp"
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

// Parametric families of the year-to-year spread: the distributions with
// their truncated draws, the maximum-likelihood fits, standard errors and
// goodness of fit with its parametric bootstrap, the empirical tail's test.
#include "peakrisk/families/empirical_tail.hpp"
#include "peakrisk/families/family.hpp"
#include "peakrisk/families/fit.hpp"
#include "peakrisk/families/gev.hpp"
#include "peakrisk/families/goodness.hpp"
#include "peakrisk/families/gumbel.hpp"
#include "peakrisk/families/interval.hpp"
#include "peakrisk/families/lognormal.hpp"
#include "peakrisk/families/weibull.hpp"

// Analysis of the realizations: rank correlation and partial rank
// correlation, quantiles by rank with their intervals, running quantiles,
// curve grids; the record's trend test.
#include "peakrisk/analysis/correlation.hpp"
#include "peakrisk/analysis/curves.hpp"
#include "peakrisk/analysis/order_statistics.hpp"
#include "peakrisk/analysis/trend.hpp"

// One run's computation: the set-up and the record, the accepted range, the
// nominal pass, the nested loop on one thread or several, the findings.
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/hand_off.hpp"
#include "peakrisk/run/loop.hpp"
#include "peakrisk/run/nominal.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/results.hpp"
#include "peakrisk/run/sampling.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/run/statistics.hpp"

// The bytes of every output and of the console, from the run's values.
#include "peakrisk/writers/classic_files.hpp"
#include "peakrisk/writers/comparison.hpp"
#include "peakrisk/writers/echo.hpp"
#include "peakrisk/writers/findings_text.hpp"
#include "peakrisk/writers/format.hpp"
#include "peakrisk/writers/further_files.hpp"
#include "peakrisk/writers/run_record.hpp"
#include "peakrisk/writers/svg.hpp"

// The input forms, read from their text, the rules of their values, and
// the JSON results of earlier runs for a comparison.
#include "peakrisk/input/card.hpp"
#include "peakrisk/input/results.hpp"
#include "peakrisk/input/rules.hpp"
#include "peakrisk/input/site.hpp"

// One run in-process: run(), the plan of a run and the steps of its course.
#include "peakrisk/engine.hpp"
#include "peakrisk/engine/course.hpp"
#include "peakrisk/engine/outputs.hpp"
#include "peakrisk/engine/plan.hpp"
#include "peakrisk/engine/resources.hpp"

// The program: command line, atomic commit of the files and the signals,
// the seed from an archived report, the console routines.
#include "peakrisk/program/command_line.hpp"
#include "peakrisk/program/commit.hpp"
#include "peakrisk/program/console.hpp"
#include "peakrisk/program/program.hpp"
#include "peakrisk/program/reproduce.hpp"
