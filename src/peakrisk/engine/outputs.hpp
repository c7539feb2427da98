// The outputs of a run, as one table: one row per output, which drives the
// command line's options, the checks of the names, their claiming, the
// command that repeats a run, the JSON list of further outputs and the
// writing. Adding an output is one row and its writer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/loop.hpp"
#include "peakrisk/run/nominal.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/setup.hpp"
#include "peakrisk/writers/run_record.hpp"

namespace peakrisk {

// Everything a writer may draw on. The log is there when an output asked
// for it, the findings when an output needs them.
struct run_products {
  const run_setup& setup;
  const run_record& record;
  const nominal_curve& curve;
  const loop_result& loop;
  const realization_log* log;
  const run_findings* findings;
  const decision_findings* decision;
};

struct output_row {
  const char* key;        // "dose_risk", "html": the JSON list's and the site file's key
  const char* what;       // "dose-risk file": as messages name it
  const char* option;     // "--html"; null for the three files, which the input names
  const char* extension;  // ".html": a site file's default name is its stem and this
  std::int32_t item;      // the card's item that names one of the three files, else 0
  bool needs_log;         // describes the realizations one by one
  bool needs_grid;        // needs the findings, and so each realization's 1st to 99th
                          // percentiles
  std::string (*write)(const run_products&);
};

inline constexpr std::size_t n_outputs = 6;
extern const std::array<output_row, n_outputs> output_table;

// The name of each output in the table's order; empty: not written.
using output_names = std::array<std::string, n_outputs>;

// The names of the three files, rows 0 to 2.
inline constexpr std::size_t n_classic = 3;

// "input item 2" for the three files, the option for the others: where the
// name came from, as messages say.
std::string name_source(const output_row& row);

}  // namespace peakrisk
