// The run in steps (engine/stages.hpp) against run(): its batches of draws
// finished by a finisher of the same request, the results of each part
// taken last batch first, give run()'s console, diagnostics and files.
#include "peakrisk/engine/stages.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "peakrisk/engine.hpp"
#include "support/golden.hpp"
#include "support/times_aside.hpp"

namespace {

using namespace peakrisk;

// The request run in steps, batch realizations a batch.
run_result in_steps(const run_request& request, std::int32_t batch) {
  stepwise_run s(request);
  outcome<loop_finisher> finisher = finisher_of(request);
  std::string draws;
  while (!s.stages.ended) {
    EXPECT_TRUE(finisher) << finisher.error().message;
    if (!finisher) break;
    std::vector<std::string> held;
    while (draw_step(s, batch, draws) > 0) {
      outcome<std::string> results = finish_batch(*finisher, draws);
      EXPECT_TRUE(results) << results.error().message;
      if (results) held.push_back(std::move(*results));
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it) take_step(s, *it);
  }
  return s.stages.result;
}

// A site file with a family, targets and a precision that draws on to its
// cap, in parts.
run_request site_request() {
  std::ifstream in(std::string(PEAKRISK_SOURCE_DIR) + "/examples/riverside.toml");
  std::stringstream text;
  text << in.rdbuf();
  std::string site = text.str();
  site =
      std::regex_replace(site, std::regex("\ntail_peaks = "), "\nfamily = \"gev\"\n$&");
  site =
      std::regex_replace(site, std::regex("\nrealizations = 1000"),
                         "\nrealizations = \"until precise\"\nmax_realizations = 1700\n"
                         "targets = [1e-2, 3e-2]");
  site =
      std::regex_replace(site, std::regex("\nsimulations = 1000"), "\nsimulations = 200");
  run_request q;
  q.input_text = site;
  q.input_name = "riverside.toml";
  q.seed_time = 5;
  return q;
}

TEST(Stages, InStepsGiveTheBytesOfRun) {
  std::vector<std::pair<std::string, run_request>> cases;
  for (const peakrisk_test::golden_case& c : peakrisk_test::golden_cases()) {
    if (c.batch == "0") continue;
    run_request q;
    q.input_text = peakrisk_test::case_input(c);
    q.input_name = "case.in";
    q.seed_time = std::stoll(c.seed);
    q.html = "case.html";
    q.json = "case.json";
    q.realizations = "case.csv";
    cases.emplace_back(c.name, q);
  }
  cases.emplace_back("site", site_request());
  for (const auto& [name, q] : cases) {
    const run_result one = run(q);
    ASSERT_EQ(one.status, 0) << name << one.diagnostics;
    if (name == "site") {  // drawn on past its first part, to the cap
      ASSERT_NE(one.diagnostics.find("not reached with 1700 realizations"),
                std::string::npos)
          << one.diagnostics;
    }
    for (const std::int32_t batch : {1, 7}) {
      const run_result steps = in_steps(q, batch);
      const std::string what = name + ", batches of " + std::to_string(batch);
      EXPECT_EQ(steps.status, 0) << what << steps.diagnostics;
      EXPECT_EQ(steps.console, one.console) << what;
      EXPECT_EQ(steps.diagnostics, one.diagnostics) << what;
      ASSERT_EQ(steps.files.size(), one.files.size()) << what;
      for (std::size_t k = 0; k < one.files.size(); ++k) {
        EXPECT_EQ(steps.files[k].name, one.files[k].name) << what;
        EXPECT_EQ(peakrisk_test::times_aside(steps.files[k].name, steps.files[k].bytes),
                  peakrisk_test::times_aside(one.files[k].name, one.files[k].bytes))
            << what << " " << one.files[k].name;
      }
    }
  }
}

}  // namespace
