// Records of 6, 20, 50 and 200 peaks, read from their site files, against
// the values make_site_reference.py computed independently: the sorted
// record, its mean, variance and tail scale, the fitted distribution's
// quantiles, the accepted ranges of intervals and the nominal pass.
#include "support/site_reference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "peakrisk/engine/outputs.hpp"
#include "peakrisk/input/site.hpp"
#include "peakrisk/model/acceptance.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/random/uniform.hpp"
#include "peakrisk/run/nominal.hpp"
#include "peakrisk/run/sampling.hpp"
#include "peakrisk/writers/format.hpp"

namespace {

using namespace peakrisk;
using peakrisk_test::site_reference;

// The reader gets the key of every row of output_table. EXPECT_TRUE is used because the ASSERT
// macros need a function that returns void; after a failure the caller receives an empty
// site_file.
site_file read_case(const site_reference& c) {
  std::vector<std::string> keys;
  for (const output_row& row : output_table) keys.push_back(row.key);
  outcome<site_file> s =
      read_site(peakrisk_test::site_file_of(c), c.name + ".toml", keys);
  EXPECT_TRUE(s) << s.error().message;
  return s ? *s : site_file{};
}

TEST(SiteReference, RecordsOfEveryLengthAsComputedIndependently) {
  const auto cases = peakrisk_test::site_references();
  // Without this count an empty list of cases would pass, since the loop would never run. The
  // check for empty quantiles, ranges and doses below guards the inner loops in the same way.
  ASSERT_EQ(cases.size(), 4u);
  for (const site_reference& c : cases) {
    SCOPED_TRACE(c.name);
    const site_file s = read_case(c);
    const peak_record& r = s.setup.record;
    const std::int32_t n = r.n;
    ASSERT_EQ(n, static_cast<std::int32_t>(c.sorted.size()));
    ASSERT_TRUE(!c.quantiles.empty() && !c.ranges.empty() && !c.doses.empty());
    EXPECT_EQ(s.peaks, c.peaks);
    EXPECT_EQ(r.tail, c.tail);
    // The sorted record counts from 1, so element 0 is skipped before comparing with the
    // reference.
    EXPECT_EQ(std::vector<double>(r.sorted.begin() + 1, r.sorted.end()), c.sorted);
    EXPECT_NEAR(r.mean, c.mean, 1e-13 * c.mean);
    EXPECT_NEAR(r.variance, c.variance, 1e-12 * c.variance);
    EXPECT_EQ(r.scale, c.scale);
    EXPECT_EQ(s.units, c.units);
    ASSERT_EQ(s.years.size(), c.peaks.size());
    EXPECT_EQ(s.years.front(), c.first_year);
    EXPECT_EQ(s.seed, c.seed);

    // uniform01_of turns a table value into its deviate without a generator, so the quantiles are
    // tested at chosen values and must match exactly.
    for (const site_reference::quantile& q : c.quantiles)
      EXPECT_EQ(peak_quantile(n, r.tail, r.x(), r.scale, uniform01_of(q.value)),
                q.concentration)
          << "table value " << q.value;
    for (const site_reference::range& want : c.ranges) {
      const value_range got =
          accepted_values(n, r.tail, r.x(), r.scale, want.lo, want.hi);
      // A reference range with first above last stands for an interval that accepts nothing. Only
      // emptiness is compared then, not the ends.
      if (want.first > want.last) {
        EXPECT_TRUE(holds_no_value(got)) << want.lo << " to " << want.hi;
      } else {
        EXPECT_EQ(got.first, want.first) << want.lo << " to " << want.hi;
        EXPECT_EQ(got.last, want.last) << want.lo << " to " << want.hi;
      }
    }

    const outcome<value_range> accepted = record_values(s.setup);
    ASSERT_TRUE(accepted);
    // The seed from the site file is used as a clock value, and every case gets its own generator,
    // so no case depends on the draws of the one before.
    generator g = seeded_generator(static_cast<std::time_t>(c.seed));
    const nominal_curve curve = nominal_pass(s.setup, *accepted, g);
    for (const site_reference::dose& d : c.doses) {
      EXPECT_EQ(format_exponent(curve.doses[d.line], 12, 6), d.text) << "line " << d.line;
      // The absolute 1e-12 keeps the tolerance above zero when the risk is close to 0; at a risk
      // of 0.5 the relative part dominates, 5.01e-10 in all.
      EXPECT_NEAR(curve.risks[d.line], d.risk, 1e-12 + 1e-9 * d.risk)
          << "line " << d.line;
    }
  }
}

}  // namespace
