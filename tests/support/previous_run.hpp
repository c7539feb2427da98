// A directory with the files of an earlier good run, and what a later run
// may have left beside them.
#pragma once

#include <string>
#include <vector>

#include "support/fixture.hpp"
#include "support/process.hpp"

namespace peakrisk_test {

// The names of the fixture's three files.
extern const std::vector<std::string> fixture_outputs;

// The bytes of the fixture's three files in a directory.
struct snapshot {
  std::vector<std::string> files;
  explicit snapshot(const scratch_dir& dir);
  bool operator==(const snapshot&) const = default;
};

// The directory holds no temporary file of a run (checked as a test
// expectation, with what in the message).
void expect_no_leftovers(const std::string& path, const std::string& what);
bool has_temporaries(const std::string& path);

// A directory with the fixture's input and the files of a good run of it
// (seed 11), then the input of the given items.
struct previous_run {
  scratch_dir dir;
  snapshot before{dir};
  explicit previous_run(const std::vector<std::string>& items = fixture_items());
};

// The fixture's items for a run long enough to be stopped while it
// simulates (2000 x 200000).
std::vector<std::string> long_items();

}  // namespace peakrisk_test
