/*
 * Checks the exact stdout bytes of messages and skipped lines, and how quitting ends the process.
 */
#include "peakrisk/program/console.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(ConsoleDeathTest, QuitWithMessagesEndsWithStatusOne) {
  // The matcher reads the child's stderr, so neither message may appear there.
  EXPECT_EXIT(peakrisk::quit_with_messages("a", "b"), ::testing::ExitedWithCode(1),
              ::testing::Eq(""));
}

TEST(Console, MessagesAndBlankLines) {
  ::testing::internal::CaptureStdout();
  peakrisk::show_message("Printing Report");
  peakrisk::skip_lines(3);
  // Zero and negative counts must add no newline.
  peakrisk::skip_lines(0);
  peakrisk::skip_lines(-2);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n Printing Report \n\n\n");
}

}  // namespace
