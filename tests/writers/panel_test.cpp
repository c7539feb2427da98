// The decision panel and the key facts from values: any statistic of the
// years, a scenario's scale said wherever the run is described, and the
// panel's statements as the JSON gives them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "peakrisk/run/decision.hpp"
#include "peakrisk/writers/findings_text.hpp"
#include "peakrisk/writers/internal/html_page.hpp"
#include "peakrisk/writers/internal/json_parts.hpp"

namespace {

using namespace peakrisk;
using ::testing::HasSubstr;
using ::testing::Not;

// Builds one fixed answer for both tests, so the statistic asked for is the only thing that
// varies. The other values are set by hand, not simulated, and the expected texts below repeat
// them: a change to 501, 120 or the three numbers in over must be carried into those strings.
decision_answer answer_for(statistic k) {
  decision_answer a;
  a.of = k;
  a.realizations = 501;
  a.over = {2.0e-3, 4.04e-4, 9.96e-3};
  a.upper_5 = 8.1e-3;
  a.upper_5_rank = 475;  // floor(38 * 501 / 40): 94.8 % of them
  exceedance e;
  e.count = 120;
  e.share = 120 / 501.0;
  e.interval = clopper_pearson(120, 501);
  // The target's share is 120 / 501 = 0.2395, which the panel must round to 24 %.
  a.targets.push_back({5e-3, e});
  return a;
}

TEST(DecisionPanel, StatesAnyStatisticInPlainWordsWithItsDetailBelow) {
  const struct {
    statistic k;
    const char* subject;
    const char* gloss;
  } cases[] = {
      {statistic::p95, "the 95th-percentile yearly risk",
       "the risk that 1 year in 20 exceeds"},
      {statistic::mean, "the mean yearly risk", "the risk averaged over the years"},
      {statistic::p50, "the risk of the median year",
       "the risk that half the years exceed"},
      {statistic::p05, "the 5th-percentile yearly risk",
       "the risk that 19 years in 20 exceed"},
  };
  // The numbers stay the same on each pass, so only the subject and its gloss may change with the
  // statistic.
  for (const auto& c : cases) {
    std::string h;
    decision_panel(&h, answer_for(c.k), "The answer", "");
    EXPECT_THAT(h, HasSubstr(std::string("The decision statistic: <b>") + c.subject +
                             "</b>, " + c.gloss + "."));
    // The subject opens this sentence, so the expected text goes through sentence(); above, it
    // stands in mid-sentence and is used as it is.
    EXPECT_THAT(
        h, HasSubstr(sentence(c.subject) + " is above the target 5e-3 in 24 % of "
                                           "the realizations of what is uncertain."));
    // The interval outward: 4.04e-4 down to 4.0e-4, 9.96e-3 up to 1.0e-2.
    EXPECT_THAT(h, HasSubstr("95 % of the realizations between 4.0e-4 and 1.0e-2."));
    // The match stops at the colon, so the digits of the interval from clopper_pearson are not
    // pinned here.
    EXPECT_THAT(h,
                HasSubstr("120 of the 501 realizations; the simulation's precision: "));
    EXPECT_THAT(h, HasSubstr("475 of the 501 realizations lie at or below it"));
    EXPECT_THAT(h, HasSubstr("it is not a confidence bound"));
    // The detail one click below, and nothing after it.
    EXPECT_LT(h.find("is above the target"), h.find("<details>"));
    EXPECT_TRUE(h.ends_with("</details>\n"));
    EXPECT_THAT(h, Not(HasSubstr("scenario")));
    // The JSON's decision says the same.
    const json d = decision_json(answer_for(c.k), 1.0);
    EXPECT_EQ(d["statistic"], statistic_keys[c.k]);
    // The JSON text carries no final full stop; the panel adds it, hence the "." appended before
    // the comparison.
    EXPECT_THAT(h, HasSubstr(d["targets"][0]["text"].get<std::string>() + "."));
  }
  // Without targets: the median and the interval alone.
  decision_answer none = answer_for(statistic::p95);
  none.targets.clear();
  std::string h;
  decision_panel(&h, none, "The answer", "");
  EXPECT_THAT(
      h, HasSubstr("The 95th-percentile yearly risk: median 2.0e-3 over what is "
                   "uncertain; 95 % of the realizations between 4.0e-4 and 1.0e-2."));
  // This covers the whole panel, so the details must drop the word too when the list of targets is
  // empty.
  EXPECT_THAT(h, Not(HasSubstr("target")));
}

TEST(DecisionPanel, AScaledRunSaysSoInThePanelTheFactsAndTheJson) {
  const std::string scenario = scale_text(0.8);
  EXPECT_EQ(scenario, "The peaks were multiplied by 0.8 before the run (a scenario)");
  // A scale of 1 gives the empty text, the same value the first test passes for a run without a
  // scenario.
  EXPECT_EQ(scale_text(1.0), "");
  std::string h;
  decision_panel(&h, answer_for(statistic::p95), "The answer", scenario);
  EXPECT_THAT(h, HasSubstr("<p class=\"scenario\">" + scenario + ".</p>"));

  run_setup s;
  s.n_outer = 501;
  s.n_inner = 200;
  s.min_conc = 1.0;
  s.max_conc = 400.0;
  // These peaks are already multiplied: 10, 12, 15, 20, 25 and 30 times 0.8.
  s.record = make_record({8.0, 9.6, 12.0, 16.0, 20.0, 24.0}, 2);
  run_record r;
  r.seed_time = 5;
  r.units = "ppb";
  std::string plain;
  key_facts(&plain, s, r);
  // The scale has not been set yet, so its default must count as unscaled.
  EXPECT_THAT(plain, Not(HasSubstr("scenario")));
  r.scale = 0.8;
  std::string scaled;
  key_facts(&scaled, s, r);
  EXPECT_THAT(scaled, HasSubstr("<th class=\"text\">scenario</th><td class=\"text\">" +
                                scenario + "</td>"));
  // The facts describe the record as it stands: 89.6 / 6 = 14.93, shown as 14.9. Applying the
  // scale again would give a largest peak of 19.2 instead of 24.
  EXPECT_THAT(scaled, HasSubstr("6 yearly peaks, mean 14.9 ppb, largest 24 ppb"));
  EXPECT_EQ(decision_json(answer_for(statistic::p95), 0.8)["scale"], 0.8);
}

}  // namespace
