// The seed search in-process, over accepted fractions from all draws to one
// in a thousand: it finds the clock value that seeded a pass, whichever rule
// seeded it and however many threads search, and nothing for a state that
// no candidate's pass leaves.
#include "peakrisk/program/reproduce.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "peakrisk/numeric/owned.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/nominal.hpp"

namespace {

using namespace peakrisk;

// One nominal pass run by hand: a generator seeded from `t` fills `values` (1 to n_nominal) with
// draws inside `accepted`, and the state it leaves is what a report records as its seed. The drawn
// values are dropped; only the state matters to the search.
std::int32_t state_after_pass(std::time_t t, value_range accepted) {
  generator g = seeded_generator(t);
  const owned_ivector values(1, n_nominal);
  draw_nominal_values(accepted, values.get(), g);
  return g.state;
}

// The start is one second after `clock`, so the search must look at values before the report's
// start and not at that second alone. `localtime_r` breaks it down in the zone of the test
// process.
report_record report_of(std::time_t clock, std::int32_t seed) {
  report_record r;
  const std::time_t start = clock + 1;
  localtime_r(&start, &r.start);
  r.start_text = "(a start)";
  r.seed = seed;
  return r;
}

TEST(SeedSearch, FindsTheClockValueOfAPassAtEveryAcceptedFraction) {
  // Fractions are the interval's width over 2^31 - 1: 1644245094 - 1000000000 = 644245094 gives
  // 0.3, and 125604272 - 123456789 = 2147483 gives 0.001.
  const struct {
    const char* what;
    value_range accepted;
  } ranges[] = {
      {"every draw", {1, largest_table_value}},
      {"three in ten", {1000000000, 1644245094}},
      {"one in a hundred", {2000000000, 2021474836}},
      {"one in a thousand", {123456789, 125604272}},
  };
  // 2147483647 and 2147483648 lie on either side of 2^31; the negative value is a clock before
  // 1970.
  const std::time_t clocks[] = {1798158827, 2147483647, 2147483648, -315607000, 5};
  for (const auto& r : ranges)
    for (const std::time_t t : clocks)
      for (const std::int32_t threads : {1, 4}) {
        // One thread searches for the first clock only, which makes 6 searches a range instead of
        // 10.
        if (threads == 1 && t != clocks[0]) continue;
        search_hooks hooks;
        hooks.threads = threads;
        const outcome<search_result> found = find_seed_time(
            r.accepted, report_of(t, state_after_pass(t, r.accepted)), hooks);
        ASSERT_TRUE(found) << r.what;
        // Two layers: an empty outcome is a refused search, an empty `match` a search that ran and
        // found nothing.
        ASSERT_TRUE(found->match) << r.what << ", t = " << t;
        EXPECT_EQ(found->match->seed_time, t) << r.what;
        EXPECT_TRUE(found->match->by_clock) << r.what;
      }
}

TEST(SeedSearch, FindsASeedValueWhenNoClockValueGivesTheState) {
  const value_range accepted{1, largest_table_value};
  search_hooks hooks;
  hooks.threads = 4;
  // 0 and 777 lie in the range 0 to 999999 and 20261222 reads as a date; all are far from the
  // report's clock, so `by_clock` must be false. 123456789 below is neither.
  for (const std::time_t seed : {0, 777, 20261222}) {
    const outcome<search_result> found = find_seed_time(
        accepted, report_of(1798158827, state_after_pass(seed, accepted)), hooks);
    ASSERT_TRUE(found);
    ASSERT_TRUE(found->match) << seed;
    EXPECT_EQ(found->match->seed_time, seed);
    EXPECT_FALSE(found->match->by_clock);
  }
  // A state no candidate leaves: the search says what it tried.
  const outcome<search_result> none = find_seed_time(
      accepted, report_of(1798158827, state_after_pass(123456789, accepted)), hooks);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->match);
  EXPECT_TRUE(none->several.empty());
  EXPECT_EQ(none->tried,
            ", nor any --seed from 0 to 999999 or written as a date YYYYMMDD from 1900 "
            "to 2099");
}

TEST(SeedSearch, SaysWhatItWillCostAndHowFarItIs) {
  const value_range accepted{2000000000, 2021474836};
  search_hooks hooks;
  hooks.threads = 2;
  std::vector<std::string> lines;
  std::vector<std::string> phases;
  hooks.cost = [&](const std::string& line) { lines.push_back(line); };
  hooks.progress = [&](const char* phase, std::int64_t done, std::int64_t total) {
    EXPECT_LE(done, total) << phase;
    // Compares the text, not the pointer, and records a phase only when it changes. A phase that
    // came back later would appear twice and fail the comparison below.
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
  };
  const std::int32_t seed = state_after_pass(1798158827, accepted);
  ASSERT_TRUE(find_seed_time(accepted, report_of(1798158827, seed), hooks));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(
      lines[0].starts_with("--seed-from-report: searching 97201 clock values for "
                           "the random number seed " +
                           std::to_string(seed) + ": about "))
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" s on 2 threads")) << lines[0];
  EXPECT_EQ(phases, (std::vector<std::string>{"walking back from the seed",
                                              "looking up candidates",
                                              "replaying nominal passes"}));
}

// Too few accepted values for a pass within a period of the generator.
TEST(SeedSearch, AnIntervalOfTooFewValuesIsRefused) {
  // 5 to 500 are 496 values, and 496 / (2^31 - 1) = 2.31e-07, the fraction in the message.
  const value_range accepted{5, 500};
  search_hooks hooks;
  hooks.threads = 4;
  const outcome<search_result> found =
      find_seed_time(accepted, report_of(5, 12345), hooks);
  ASSERT_FALSE(found);
  EXPECT_EQ(
      found.error().message,
      "the allowed concentrations accept too few draws (a fraction 2.31e-07) for the "
      "seed of a report to be found: a nominal pass takes more draws than a period "
      "of the generator");
}

}  // namespace
