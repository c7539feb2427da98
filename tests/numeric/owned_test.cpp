#include "peakrisk/numeric/owned.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <string>

// The sanitizer build's allocator ends the process on a request larger than
// it serves; the family expects a null pointer from malloc instead.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}

namespace {

using namespace peakrisk;

constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

// Requests the family refuses: bounds that make no array, and one the heap
// cannot grant ((10^6 (2^31 - 1) + 1) doubles, 17 PB). Each owner throws, and
// the process goes on to allocate and use another.
TEST(Owners, RefusedRequestThrowsTheFamilysMessageAndWhatWasAskedFor) {
  struct Case {
    std::function<void()> request;
    std::string what;
  };
  const Case cases[] = {
      {[] { owned_dvector(1, -5); }, "allocation failure in dvector(): bounds 1 to -5"},
      {[] { owned_ivector(int32_min, 0); },
       "allocation failure in ivector(): bounds -2147483648 to 0"},
      {[] { owned_imatrix(1, -2, 1, 5); },
       "allocation failure 1 in matrix(): rows 1 to -2"},
      {[] { owned_dmatrix(1, 3, 1, -4); },
       "allocation failure 2 in matrix(): columns 1 to -4"},
      {[] { owned_dmatrix(1, 1000000, 1, int32_max); },
       "allocation failure 2 in matrix(): 17179869176000008 bytes"},
  };
  for (const Case& c : cases) {
    try {
      c.request();
      ADD_FAILURE() << "no throw: " << c.what;
    } catch (const allocation_failure& e) {
      EXPECT_EQ(std::string(e.what()), c.what);
    }
    EXPECT_THROW(c.request(), std::bad_alloc) << c.what;
    owned_dmatrix m(1, 3, 1, 4);
    m[3][4] = 1.5;
    EXPECT_EQ(m.get()[3][4], 1.5);
  }
}

}  // namespace
