// Every entry point is reachable through the one umbrella header.
#include <gtest/gtest.h>

#include "peakrisk/peakrisk.hpp"

namespace {

TEST(Umbrella, DeclaresTheSubsystems) {
  EXPECT_NE(&peakrisk::dvector, nullptr);
  EXPECT_NE(&peakrisk::sort2, nullptr);
  EXPECT_NE(&peakrisk::uniform01, nullptr);
  EXPECT_NE(&peakrisk::peak_quantile, nullptr);
  EXPECT_NE(&peakrisk::normal_cdf, nullptr);
  EXPECT_NE(&peakrisk::draw_dose_response, nullptr);
  EXPECT_NE(static_cast<void (*)(peakrisk::dmat, peakrisk::dvec, double, double)>(
                &peakrisk::write_report),
            nullptr);
  EXPECT_NE(&peakrisk::normal_deviate, nullptr);
  EXPECT_EQ(peakrisk::lround(0.5), 0);  // the system's rounding, not the library's
}

}  // namespace
