// The site file: a run's set-up in TOML, read from its text.
//
// Its keys (the README and the manual describe each): title and units at
// the top; [record] peaks, years, tail_peaks, family; [dose_response] intercept,
// intercept_se, slope, slope_se, correlation; [allowed] minimum, maximum;
// [run] realizations (a count, or "until precise"), simulations, seed,
// targets, precision, max_realizations; [decision] statistic; [scenario]
// scale; [outputs] folder and one name per output, under the keys the
// caller gives. It says what a card says, with a
// record of any length from min_site_peaks to max_site_peaks, its own tail,
// and what only a site file has: units, years, a seed and the outputs'
// folder.
//
// Every refusal begins with "FILE:LINE:COLUMN: " (the place of the offending
// value, or of the table that lacks a key) and names the key as
// "[table] key": syntax errors (a key given twice and a number beyond a
// double's range said as such), unknown keys and tables (with the nearest
// known one), missing keys, values of the wrong type, values that break
// their rule (input/rules.hpp), a year given twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peakrisk/input/rules.hpp"
#include "peakrisk/run/failure.hpp"
#include "peakrisk/run/setup.hpp"

namespace peakrisk {
// The first count of a run whose realizations = "until precise".
inline constexpr std::int32_t until_precise_start = 1000;
// Far more than the longest record with its years takes.
inline constexpr std::size_t max_site_bytes = std::size_t{1} << 22;

// Whether an input of that name is a site file: the name ends in ".toml".
bool is_site_name(std::string_view name);

// The name without its folder and without ".toml": a site file's default
// title and the stem of its outputs' default names.
std::string site_stem(const std::string& name);

// Where a value stands in the file; line 0: not in it.
struct site_position {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

struct site_file {
  run_setup setup;  // record of any n, tail = [record] tail_peaks, model = family
  bool family_given = false;  // [record] family is given
  std::string units;
  std::vector<double> peaks;         // in the file's order
  std::vector<std::int32_t> years;   // one per peak, or none
  std::optional<std::int64_t> seed;  // [run] seed
  std::vector<double> targets;       // [run] targets
  // [run] realizations = "until precise" (from until_precise_start), its
  // precision (default 0.1) and max_realizations (checked with the
  // precision it goes with by the plan, engine/plan.hpp, since the command
  // line may give either).
  bool until_precise = false;
  double precision = 0.1;
  std::optional<std::int64_t> max_realizations;
  std::optional<statistic> decision;  // [decision] statistic
  std::optional<double> scale;        // [scenario] scale
  std::string folder;                 // [outputs] folder; empty: not given
  // One per output key given to read_site, in that order: the name the file
  // gives, if it gives one ("" for an output it asks not to write).
  std::vector<std::optional<std::string>> names;
  // Where each key's value stands, by "table.key" ("run.simulations",
  // "outputs.html"; "title" for a key at the top).
  std::map<std::string, site_position> at;
  std::string note;  // for a short record; empty when there is none
};

// The site file named file_name (as the messages name it), or its
// refusal; output_keys are the [outputs] keys of the run's outputs, of
// which the first three are required to be names when given.
outcome<site_file> read_site(std::string_view text, const std::string& file_name,
                             const std::vector<std::string>& output_keys);

// "FILE:LINE:COLUMN: " where the key's value stands, or "FILE: " when the
// file does not give it.
std::string site_place(const std::string& file_name, const site_file& s,
                       const std::string& key);

// "[table] key" for "table.key", the key itself for one at the top.
std::string site_key_label(const std::string& key);

// The text of a site file that says exactly what the set-up, its peaks in
// the given order and the names of the three files under the first three
// output_keys say, with empty units; `source` is named in its first comment.
std::string site_text(const run_setup& setup, const std::vector<double>& peaks,
                      const std::vector<std::string>& output_keys,
                      const std::string names[3], const std::string& source);

}  // namespace peakrisk
