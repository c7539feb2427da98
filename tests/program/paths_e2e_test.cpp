// Every way of running the nested loop writes the same bytes: the plain path
// that sorts all risks of a realization, the selection of the percentiles,
// and any number of worker threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.hpp"
#include "support/process.hpp"

namespace {

using namespace peakrisk_test;

struct outputs {
  int status;
  std::string console, dose_risk, percentile, report_table;
};

outputs run_with(const std::vector<std::string>& items, const std::string& seed,
                 const std::vector<std::string>& options) {
  scratch_dir dir;
  dir.write("in.txt", input_text(items));
  std::vector<std::string> args = {"--seed", seed};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("in.txt");
  args.push_back("1");
  const run_result r = run_peakrisk(dir, args);
  const std::string report = dir.read("report.txt");
  // Everything from the seed on; the two times before it differ between runs.
  const std::size_t seed_line = report.find(" Random Number Seed");
  return {r.status, r.out, dir.read("dose.txt"), dir.read("pct.txt"),
          seed_line == std::string::npos ? "" : report.substr(seed_line)};
}

TEST(LoopPaths, AllWritesAreIdentical) {
  struct input_case {
    const char* what;
    std::vector<std::pair<int, std::string>> edits;
    const char* seed;
  };
  const input_case cases[] = {
      {"fixture", {}, "12345"},
      {"more realizations, odd inner count", {{5, "1000"}, {6, "1001"}}, "9"},
      {"narrow interval, many rejections",
       {{5, "600"}, {6, "250"}, {12, "10"}, {13, "12"}},
       "31337"},
      {"strong correlation", {{5, "2003"}, {6, "30"}, {11, "1"}}, "4"},
      {"interval in the tail, about 30 draws per concentration",
       {{5, "600"}, {6, "120"}, {12, "45"}, {13, "60"}},
       "77"},
      {"no draw ever rejected", {{5, "700"}, {6, "64"}, {12, "1e-9"}, {13, "1e9"}}, "3"},
  };
  // 40 workers are more than the cores: workers sleep, nap and wake each
  // other, and the drawing thread finishes realizations too.
  const std::vector<std::vector<std::string>> variants = {
      {"--threads", "2"},
      {"--threads", "7"},
      {"--threads", "0"},
      {"--threads", "40"},
      {"--full-sort", "--threads", "3"}};
  for (const auto& c : cases) {
    auto items = fixture_items();
    for (const auto& [item, text] : c.edits) items[item - 1] = text;
    const outputs plain = run_with(items, c.seed, {"--full-sort"});
    ASSERT_EQ(plain.status, 0) << c.what;
    ASSERT_FALSE(plain.report_table.empty()) << c.what;
    auto expect_same = [&](const outputs& o, const std::string& how) {
      EXPECT_EQ(o.status, 0) << c.what << how;
      EXPECT_EQ(o.console, plain.console) << c.what << how;
      EXPECT_EQ(o.dose_risk, plain.dose_risk) << c.what << how;
      EXPECT_EQ(o.percentile, plain.percentile) << c.what << how;
      EXPECT_EQ(o.report_table, plain.report_table) << c.what << how;
    };
    expect_same(run_with(items, c.seed, {}), " selected");
    for (const auto& v : variants)
      expect_same(run_with(items, c.seed, v), " " + v.back());
  }
}

TEST(LoopPaths, FailureInTheStreamEndsAThreadedRunTheSameWay) {
  // The record reaches 50, a resample without its three large peaks does not.
  auto items = fixture_items();
  for (int i = 13; i < 49; ++i) items[i] = i < 46 ? "1.0" : "100.0";
  items[11] = "50";
  items[12] = "2000";
  scratch_dir a, b;
  a.write("in.txt", input_text(items));
  b.write("in.txt", input_text(items));
  const run_result serial = run_peakrisk(a, {"--seed", "5", "in.txt", "1"});
  const run_result threaded =
      run_peakrisk(b, {"--seed", "5", "--threads", "4", "in.txt", "1"});
  EXPECT_EQ(serial.status, 1);
  EXPECT_EQ(threaded.status, 1);
  EXPECT_EQ(threaded.err, serial.err);
  EXPECT_EQ(threaded.out, serial.out);
}

}  // namespace
