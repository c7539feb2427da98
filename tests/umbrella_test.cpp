// Every entry point is reachable through the one umbrella header.
#include <gtest/gtest.h>

#include "peakrisk/peakrisk.hpp"

namespace {

TEST(Umbrella, DeclaresTheSubsystems) {
  EXPECT_NE(
      static_cast<peakrisk::dvec (*)(std::int32_t, std::int32_t)>(&peakrisk::dvector),
      nullptr);
  EXPECT_NE(&peakrisk::sort2, nullptr);
  EXPECT_NE(static_cast<double (*)(std::int32_t*)>(&peakrisk::uniform01), nullptr);
  EXPECT_NE(&peakrisk::peak_quantile, nullptr);
  EXPECT_NE(&peakrisk::normal_cdf, nullptr);
  EXPECT_NE(&peakrisk::report_file, nullptr);
  EXPECT_NE(&peakrisk::run_nested_loop, nullptr);
  EXPECT_NE(&peakrisk::run, nullptr);
  EXPECT_EQ(peakrisk::lround(0.5), 0);  // the system's rounding, not the library's
}

}  // namespace
