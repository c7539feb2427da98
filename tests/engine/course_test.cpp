// The steps of a run's course: the seed that a search gives is held to the
// random number seed that the report records before the loop, and the
// memory a run needs is refused at the counts' place of a site file.
#include "peakrisk/engine/course.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.hpp"
#include "support/process.hpp"

namespace {

using namespace peakrisk;

// The recorded seed of a report's text.
std::int32_t recorded_seed(const std::string& report) {
  const std::size_t at = report.find(" Random Number Seed:");
  return static_cast<std::int32_t>(std::stol(report.substr(at + 20)));
}

struct course_run {
  std::optional<failure> failed;
  std::vector<output_file> files;
  int drawn = 0;
};

// The fixture's card through every step, seeded as a report's search
// would seed it.
course_run repeated(std::time_t clock, std::optional<std::int32_t> recorded) {
  run_request request;
  request.input_text = peakrisk_test::input_text(peakrisk_test::fixture_items());
  course_run r;
  outcome<run_plan> plan = plan_run(request);
  EXPECT_TRUE(plan);
  EXPECT_FALSE(read_card_parameters(*plan));
  EXPECT_TRUE(read_card_record(*plan));
  outcome<prepared_run> prepared = prepare_run(*plan, memory_limit{});
  EXPECT_TRUE(prepared);
  EXPECT_FALSE(accept_record(*plan, *prepared));
  outcome<started_run> started =
      start_run(*plan, *prepared, seed_choice{clock, "--seed-from-report", recorded}, {});
  if (!started) {
    r.failed = started.error();
    return r;
  }
  loop_watch watch;
  watch.progress = [&](std::int32_t, std::int32_t) { ++r.drawn; };
  const outcome<loop_run> loop = run_course_loop(*plan, *prepared, *started, watch);
  EXPECT_TRUE(loop);
  r.files = course_outputs(*plan, *prepared, *started, *loop, plan->names).files;
  return r;
}

TEST(Course, ARepetitionLeavesTheReportsSeedOrFailsBeforeTheLoop) {
  const course_run first = repeated(1798158827, std::nullopt);
  ASSERT_FALSE(first.failed);
  const std::int32_t seed = recorded_seed(first.files[2].bytes);
  const course_run again = repeated(1798158827, seed);
  ASSERT_FALSE(again.failed) << again.failed->message;
  EXPECT_EQ(again.files[1].bytes, first.files[1].bytes);

  const course_run other = repeated(1798158828, seed);
  EXPECT_EQ(other.drawn, 0) << "no realization is drawn";
  ASSERT_TRUE(other.failed);
  EXPECT_EQ(other.failed->message,
            "the run seeded by clock value 1798158828 leaves the random number seed " +
                std::to_string(
                    recorded_seed(repeated(1798158828, std::nullopt).files[2].bytes)) +
                " after the nominal pass, not the report's " + std::to_string(seed) +
                ": it would not repeat that run");
  EXPECT_TRUE(other.files.empty());
}

// The memory a site run needs, refused at the counts' place in the file,
// with the figures; with a precision, at the cap it may draw to.
TEST(Course, ARunThatDoesNotFitIsRefusedUpFront) {
  using peakrisk_test::run_peakrisk;
  peakrisk_test::scratch_dir dir;
  dir.write("case.in", peakrisk_test::input_text(peakrisk_test::fixture_items()));
  const auto converted = run_peakrisk(dir, {"--to-site", "case.in"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  run_request request;
  request.input_text = converted.out;
  request.input_name = "case.toml";
  memory_limit small;
  small.bytes = 1 << 16;
  const outcome<run_plan> plan = plan_run(request);
  ASSERT_TRUE(plan);
  const outcome<prepared_run> r = prepare_run(*plan, small);
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().message,
              ::testing::StartsWith("case.toml:29:15: the run needs about "));

  memory_limit enough;
  enough.bytes = std::uint64_t{64} << 20;
  ASSERT_TRUE(prepare_run(*plan, enough));
  request.until_precise = 0.05;
  const outcome<prepared_run> capped = prepare_run(*plan_run(request), enough);
  ASSERT_FALSE(capped);
  EXPECT_THAT(
      capped.error().message,
      ::testing::HasSubstr("--until-precise may draw up to 100000 realizations (the "
                           "default cap), which need about "));
  request.max_realizations = 2000;
  EXPECT_TRUE(prepare_run(*plan_run(request), enough));
}

}  // namespace
