// The course of a run repeating a report: the seed that a search gives is
// held to the random number seed that the report records, before the loop.
#include "peakrisk/engine/session.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fixture.hpp"

namespace {

using namespace peakrisk;

// The recorded seed of a report's text.
std::int32_t recorded_seed(const std::string& report) {
  // The label is 20 characters long, so the number is read from just after its colon; stol skips
  // the blanks before it and stops at the first character that is no digit. The report must
  // contain the label.
  const std::size_t at = report.find(" Random Number Seed:");
  return static_cast<std::int32_t>(std::stol(report.substr(at + 20)));
}

// Runs the fixture with the given clock value as its seed. Without a recorded seed there is
// nothing to hold the run to; drawn, when given, counts the progress calls.
session_result repeated(std::time_t clock, std::optional<std::int32_t> recorded,
                        int* drawn = nullptr) {
  session_request request;
  request.run.input_text = peakrisk_test::input_text(peakrisk_test::fixture_items());
  request.run.progress = [drawn](std::int32_t, std::int32_t) {
    if (drawn != nullptr) ++*drawn;
  };
  session_hooks hooks;
  hooks.seed = [&](const run_setup&, value_range) -> outcome<seed_choice> {
    return seed_choice{clock, "--seed-from-report", recorded};
  };
  return run_session(request, hooks);
}

// The first run supplies the seed, read from its report at index 2. The same clock value with that
// seed must pass and give the same bytes at index 1; a clock value one second later must fail.
TEST(Session, ARepetitionLeavesTheReportsSeedOrFailsBeforeTheLoop) {
  const session_result first = repeated(1798158827, std::nullopt);
  ASSERT_FALSE(first.failed);
  const std::int32_t seed = recorded_seed(first.files[2].bytes);
  const session_result again = repeated(1798158827, seed);
  ASSERT_FALSE(again.failed) << again.failed->message;
  EXPECT_EQ(again.files[1].bytes, first.files[1].bytes);

  int drawn = 0;
  const session_result other = repeated(1798158828, seed, &drawn);
  EXPECT_EQ(drawn, 0) << "no realization is drawn";
  ASSERT_TRUE(other.failed);
  // The seed that the message should name comes from a further run at the later clock value,
  // unchecked, so no seed is written into the test.
  EXPECT_EQ(other.failed->message,
            "the run seeded by clock value 1798158828 leaves the random number seed " +
                std::to_string(
                    recorded_seed(repeated(1798158828, std::nullopt).files[2].bytes)) +
                " after the nominal pass, not the report's " + std::to_string(seed) +
                ": it would not repeat that run");
  EXPECT_TRUE(other.files.empty());
}

}  // namespace
