/*
 * Prepares a directory that already holds the outputs of a finished run, so that tests can tell
 * whether a later run altered them or left temporaries behind.
 */
#include "support/previous_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace peakrisk_test {

const std::vector<std::string> fixture_outputs = {"dose.txt", "pct.txt", "report.txt"};

snapshot::snapshot(const scratch_dir& dir) {
  for (const auto& name : fixture_outputs) files.push_back(dir.read(name));
}

void expect_no_leftovers(const std::string& path, const std::string& what) {
  for (const auto& name : dir_entries(path))
    EXPECT_THAT(name, ::testing::Not(::testing::HasSubstr(".peakrisk-"))) << what;
}

bool has_temporaries(const std::string& path) {
  for (const auto& name : dir_entries(path))
    if (name.find(".peakrisk-") != std::string::npos) return true;
  return false;
}

previous_run::previous_run(const std::vector<std::string>& items) {
  dir.write("in.txt", input_text(fixture_items()));
  const run_result r = run_peakrisk(dir, {"--seed", "11", "in.txt", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Replaces the snapshot that the member initializer took of the still empty directory.
  before = snapshot(dir);
  dir.write("in.txt", input_text(items));
}

std::vector<std::string> long_items() {
  auto items = fixture_items();
  // Positions 4 and 5 are the outer and inner counts in fixture_items.
  items[4] = "2000";
  items[5] = "200000";
  return items;
}

}  // namespace peakrisk_test
