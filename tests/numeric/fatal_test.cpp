/*
 * Each call runs in a death-test child that must exit with code 1, and Eq compares its whole
 * standard error, so one extra or missing line end fails.
 */
#include "peakrisk/numeric/fatal.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::Eq;
using ::testing::ExitedWithCode;

TEST(FatalExitDeathTest, FatalErrorWritesBannerMessageAndFarewell) {
  EXPECT_EXIT(peakrisk::fatal_error("abc"), ExitedWithCode(1),
              Eq("\n\nVorandel run-time error...\nabc\n...now exiting to system...\n"));
}

TEST(FatalExitDeathTest, AlternativeExitHasNoFinalLineEnd) {
  EXPECT_EXIT(peakrisk::fatal_error_alt("failure to bracket"), ExitedWithCode(1),
              Eq("\n\nBig brother is watching.....\nfailure to bracket"
                 "\nExiting to system...bye bye"));
}

// The empty match covers standard error only; text sent to standard output would go unnoticed
// here.
TEST(FatalExitDeathTest, QuitWithMessageWritesNothingToStandardError) {
  EXPECT_EXIT(peakrisk::quit_with_message("done"), ExitedWithCode(1), Eq(""));
}

}  // namespace
