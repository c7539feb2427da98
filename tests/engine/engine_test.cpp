// run() in-process against the program: the same bytes for the recorded
// cases, the same on several threads at once, and failures as values.
#include "peakrisk/engine.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.hpp"
#include "support/golden.hpp"
#include "support/process.hpp"
#include "support/times_aside.hpp"

namespace {

using namespace peakrisk_test;
using ::testing::HasSubstr;

// Indexes the outputs by name, so two outputs sharing a name would collapse into one entry. A size
// check on the map therefore also checks that the names are distinct.
std::map<std::string, std::string> files_of(const peakrisk::run_result& r) {
  std::map<std::string, std::string> files;
  for (const auto& f : r.files) files[f.name] = f.bytes;
  return files;
}

// Callers add options to the returned request. The input name matters even though the text is
// passed in memory, because outputs without a name of their own take its stem, as in case.dr.
peakrisk::run_request request_of(const std::string& text, std::int64_t seed) {
  peakrisk::run_request q;
  q.input_text = text;
  q.input_name = "case.in";
  q.seed_time = seed;
  return q;
}

TEST(Engine, RecordedCasesGiveTheProgramsBytes) {
  for (const golden_case& c : golden_cases()) {
    if (c.batch == "0") continue;  // run() is batch mode
    peakrisk::run_request q = request_of(case_input(c), std::stoll(c.seed));
    q.html = "case.html";
    q.json = "case.json";
    q.realizations = "case.csv";
    const peakrisk::run_result r = peakrisk::run(q);
    ASSERT_EQ(r.status, 0) << c.name << r.diagnostics;
    EXPECT_EQ(r.console, recorded(c, "out")) << c.name;
    EXPECT_EQ(r.diagnostics, recorded(c, "err")) << c.name;
    const auto files = files_of(r);
    // Three outputs come with every run here and three were requested above. The assertion comes
    // first because at() throws on a missing name.
    ASSERT_EQ(files.size(), 6u) << c.name;
    EXPECT_EQ(files.at("case.dr"), recorded(c, "dr")) << c.name;
    EXPECT_EQ(files.at("case.pct"), recorded(c, "pct")) << c.name;
    EXPECT_EQ(from_seed_line(files.at("case.rpt")), recorded(c, "rpt")) << c.name;

    // The further outputs as the program writes them.
    scratch_dir dir;
    dir.write("case.in", case_input(c));
    const run_result p =
        run_peakrisk(dir, {"--seed", c.seed, "--html", "case.html", "--json", "case.json",
                           "--realizations", "case.csv", "case.in", "1"});
    ASSERT_EQ(p.status, 0) << c.name << p.err;
    EXPECT_EQ(r.console, p.out) << c.name;
    // Walks the in-process files and reads each under the same name from the program's folder.
    // Both sides pass through times_aside, so the two runs need not agree on what it sets aside.
    for (const auto& [name, bytes] : files)
      EXPECT_EQ(times_aside(name, bytes), times_aside(name, dir.read(name)))
          << c.name << " " << name;
  }
}

TEST(Engine, ReentrantOnSeveralThreadsAtOnce) {
  // The second request differs from the first in two items and in its seed, so state leaking
  // between concurrent runs would show up as a difference from the run made alone.
  auto items = fixture_items();
  items[4] = "700";
  items[5] = "300";
  const std::vector<peakrisk::run_request> requests = {
      request_of(input_text(fixture_items()), 11), request_of(input_text(items), 12)};
  std::vector<peakrisk::run_result> alone;
  for (peakrisk::run_request q : requests) {
    q.html = "r.html";
    alone.push_back(peakrisk::run(q));
    ASSERT_EQ(alone.back().status, 0) << alone.back().diagnostics;
  }
  for (int round = 0; round < 4; ++round) {
    // Sized before any thread starts: each thread assigns only its own element, and the vector
    // must not reallocate meanwhile. The index t is captured by value because the loop goes on
    // changing it.
    std::vector<peakrisk::run_result> together(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < together.size(); ++t)
      threads.emplace_back([&, t] {
        // Requests alternate while the thread count changes at t = 2, so each request runs once
        // with one thread (t = 0 or 1) and once with three (t = 2 or 3). Both must match the same
        // lone result.
        peakrisk::run_request q = requests[t % 2];
        q.html = "r.html";
        q.threads = t < 2 ? 1 : 3;  // the threaded loop beside the plain one
        together[t] = peakrisk::run(q);
      });
    for (auto& t : threads) t.join();
    for (std::size_t t = 0; t < together.size(); ++t) {
      const peakrisk::run_result& a = alone[t % 2];
      const peakrisk::run_result& b = together[t];
      ASSERT_EQ(b.status, 0) << b.diagnostics;
      EXPECT_EQ(b.console, a.console);
      ASSERT_EQ(b.files.size(), a.files.size());
      for (std::size_t f = 0; f < a.files.size(); ++f)
        EXPECT_EQ(times_aside(b.files[f].name, b.files[f].bytes),
                  times_aside(a.files[f].name, a.files[f].bytes))
            << "round " << round << " thread " << t << " " << a.files[f].name;
    }
  }
}

TEST(Engine, FailuresComeBackAsValues) {
  auto unreachable = fixture_items();
  unreachable[11] = "5000";  // the record ends at 41.5
  unreachable[12] = "6000";
  auto resample = fixture_items();  // reached by the record, not by every resample
  // Peaks start at index 13, so 33 of them are 1.0 and the last three, indices 46 to 48, are
  // 100.0. The full record passes the lower bound of 50, but a resample that picks none of those
  // three has no value above 1.0.
  for (int i = 13; i < 49; ++i) resample[i] = i < 46 ? "1.0" : "100.0";
  resample[11] = "50";
  resample[12] = "2000";
  auto late = fixture_items();
  // Index 40 is item 41 in the message, which counts from one, and peak 40 - 13 + 1 = 28.
  late[40] = "12,5";
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"interval beyond the record", input_text(unreachable),
       "the allowed concentrations 5000 to 6000 cannot be reached: the peak record"},
      {"interval beyond a resample", input_text(resample),
       "cannot be reached: the resample of realization"},
      {"a bad late item", input_text(late),
       "input item 41 (peak 28) is missing or not a number"},
      {"no items", "", "input item 1 (title) is missing"},
  };
  // Every failure is tried with one thread and with four, and must give the same status and
  // message and no files either way.
  for (const auto& c : cases)
    for (const int threads : {1, 4}) {
      peakrisk::run_request q = request_of(c.text, 5);
      q.threads = threads;
      q.json = "r.json";
      const peakrisk::run_result r = peakrisk::run(q);
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_THAT(r.diagnostics, HasSubstr(c.message)) << c.what;
      EXPECT_THAT(r.diagnostics, HasSubstr("no output file was changed")) << c.what;
      EXPECT_TRUE(r.files.empty()) << c.what;
    }
}

TEST(Engine, ProgressAndStop) {
  std::atomic<bool> stop{false};
  std::vector<std::int32_t> told;
  peakrisk::run_request q = request_of(input_text(fixture_items()), 3);
  q.progress = [&](std::int32_t done, std::int32_t total) {
    EXPECT_EQ(total, 501);
    told.push_back(done);
    // Raised inside the report of realization 200, so the run ends before reporting another: 200
    // calls are recorded and the message names realization 201.
    if (done == 200) stop = true;
  };
  // The request holds only a pointer, so the flag must outlive the run.
  q.stop = &stop;
  const peakrisk::run_result r = peakrisk::run(q);
  EXPECT_EQ(r.status, 130);
  EXPECT_TRUE(r.files.empty());
  EXPECT_THAT(r.diagnostics, HasSubstr("stopped at realization 201 of 501"));
  ASSERT_EQ(told.size(), 200u);
  EXPECT_EQ(told.front(), 1);
  EXPECT_EQ(told.back(), 200);
}

// A site file in-process: every output under the name the file gives it,
// or its stem's, without its folder, with the program's bytes.
TEST(Engine, SiteFileGivesTheProgramsBytesUnderItsOwnNames) {
  scratch_dir dir;
  dir.write("case.in", input_text(fixture_items()));
  const run_result converted = run_peakrisk(dir, {"--to-site", "case.in"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  const std::string site =
      converted.out + "html = \"page.html\"\nrealizations = \"\"\nfolder = \"out\"\n";
  dir.write("case.toml", site);
  const run_result p = run_peakrisk(dir, {"--seed", "11", "case.toml"});
  ASSERT_EQ(p.status, 0) << p.err;

  peakrisk::run_request q = request_of(site, 11);
  q.input_name = "case.toml";
  const peakrisk::run_result r = peakrisk::run(q);
  ASSERT_EQ(r.status, 0) << r.diagnostics;
  // The program's echo names the outputs in the folder it puts them in.
  std::string console = p.out;
  // The match starts at the space, so erasing four characters from at + 1 turns " out/page.html"
  // into " page.html". Each pass removes one match, which ends the loop.
  for (std::size_t at; (at = console.find(" out/")) != std::string::npos;)
    console.erase(at + 1, 4);
  EXPECT_EQ(r.console, console);
  std::vector<std::string> names;
  for (const auto& f : r.files) names.push_back(f.name);
  // Compared as a list because the order counts too: the last check picks the page by its index,
  // 3. The name case.json comes from the input's stem.
  EXPECT_EQ(names, (std::vector<std::string>{"dose.txt", "pct.txt", "report.txt",
                                             "page.html", "case.json"}));
  for (const auto& [name, bytes] : files_of(r))
    EXPECT_EQ(times_aside(name, bytes), times_aside(name, dir.read("out/" + name)))
        << name;

  // An option's name overrides the file's.
  q.html = "other.html";
  EXPECT_EQ(peakrisk::run(q).files[3].name, "other.html");
}

}  // namespace
