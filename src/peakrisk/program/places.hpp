// The files of a run on disk: its input read with its identity, where its
// outputs go (a site file's names into its folder, every name into
// --output-dir), what each name leads to, and the folders made for them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "peakrisk/engine/plan.hpp"
#include "peakrisk/program/commit.hpp"
#include "peakrisk/run/failure.hpp"

namespace peakrisk {

// The input file's text and its identity.
struct input_file {
  std::string text;
  output_target target;
};

// The input file named so, or "Opps: Could not Open input file" and why.
outcome<input_file> read_input(const char* name);

// What a name leads to, as check_output_names compares: the identity of
// what exists, else the path it would create.
std::string leads_to(const output_target& t);

// Where the outputs of one run go, and the folders to make for them, with
// how messages name them.
struct output_places {
  std::string site_folder;  // the site file's own folder, "" for the working one
  const char* output_dir = nullptr;
  std::vector<std::pair<std::string, std::string>> folders;  // path, name in messages

  // Where output `name` goes; `site` is the site file that gives it, null
  // for a card's name or an option's.
  std::string place(const std::string& name, const site_file* site,
                    const std::string& site_name);
};

// The placed names of a plan's outputs (empty: not written), for the input
// named so, under --output-dir (null: none).
output_names place_outputs(const run_plan& plan, const std::string& input_name,
                           const char* output_dir, output_places* places);

// Makes the folders of the places that are not there yet, each of them
// kept in the set, which removes those it made if it goes uncommitted.
step_result make_folders(const output_places& places, output_set& set);

}  // namespace peakrisk
