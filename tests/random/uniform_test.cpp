#include "peakrisk/random/uniform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <limits>
#include <vector>

#include "peakrisk/random/internal/testing.hpp"
#include "peakrisk/random/normal.hpp"

namespace {

using namespace peakrisk;

// The first five draws of a fresh generator started from -1, and the state
// after them.
const std::vector<double> fresh_draws = {0.41599935685098144, 0.09196489075755929,
                                         0.7564104859514211, 0.5297001933351626,
                                         0.9304364947278223};
constexpr std::int32_t state_after_fresh_draws = 1399125485;

constexpr double smallest_draw = 4.656612875245797e-10;
constexpr double largest_draw = 0.99999988;

std::vector<double> draws(std::int32_t* state, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(uniform01(state));
  return v;
}

class Uniform : public ::testing::Test {
 protected:
  void SetUp() override { peakrisk::testing::reset_model_state(); }
};

TEST_F(Uniform, FreshGeneratorStartsFromTheMagnitudeOfANegativeStateOrFromOne) {
  const std::int32_t starts[] = {
      -1, 0, 1, 12345, 2147483647, std::numeric_limits<std::int32_t>::min()};
  for (std::int32_t start : starts) {
    peakrisk::testing::reset_model_state();
    std::int32_t s = start;
    EXPECT_EQ(draws(&s, 5), fresh_draws) << "start " << start;
    EXPECT_EQ(s, state_after_fresh_draws) << "start " << start;
  }
}

TEST_F(Uniform, EachDrawStepsTheStateOnceByTheRecurrence) {
  std::int32_t s = -1;
  uniform01(&s);
  s = 1;  // positive while a table exists: no re-initialisation
  for (int i = 0; i < 10000; ++i) uniform01(&s);
  EXPECT_EQ(s, 1043618065);
}

TEST_F(Uniform, NegativeStateReinitialisesAnExistingTable) {
  std::int32_t other = -77;
  draws(&other, 100);
  std::int32_t s = -1;
  EXPECT_EQ(draws(&s, 5), fresh_draws);
  EXPECT_EQ(s, state_after_fresh_draws);
}

// The outputs come from the shared table, so words that take turns share one
// stream of outputs; each word's state is stepped by its own draws only.
TEST_F(Uniform, TwoWordsInterleaveThroughOneTable) {
  std::int32_t a = -1, b = 987654321;
  std::vector<double> got;
  got.push_back(uniform01(&a));
  got.push_back(uniform01(&b));
  got.push_back(uniform01(&a));
  got.push_back(uniform01(&b));
  got.push_back(uniform01(&a));
  EXPECT_EQ(got, fresh_draws);

  peakrisk::testing::reset_model_state();
  std::int32_t alone = -1;
  draws(&alone, 3);
  EXPECT_EQ(a, alone);
  EXPECT_EQ(b, 987654321LL * 16807 % 2147483647 * 16807 % 2147483647);
}

TEST_F(Uniform, ModulusAsStateStepsToZeroAndThenReinitialisesFromOne) {
  std::int32_t other = -5;
  draws(&other, 10);
  std::int32_t s = 2147483647;
  uniform01(&s);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(draws(&s, 5), fresh_draws);
  EXPECT_EQ(s, state_after_fresh_draws);
}

// A word that steps to v stores v in the slot it reads. Drawing again and
// again from that word fills the table with v, and once v has come out its
// own slot holds v, so every later draw returns v scaled: this reaches any
// table value, the extreme ones included.
TEST_F(Uniform, OutputIsTheTableValueScaledAndCappedJustBelowOne) {
  constexpr std::int64_t inverse_multiplier = 1407677000;  // 16807^-1 mod 2^31 - 1
  struct Case {
    std::int32_t table_value;
    double draw;
  };
  const Case cases[] = {
      {1, smallest_draw},
      {2147483389, 0.9999998798593878},  // the largest uncapped value
      {2147483390, largest_draw},
      {2147483646, largest_draw},
  };
  for (const Case& c : cases) {
    std::int32_t s = -1;
    uniform01(&s);
    const auto word =
        static_cast<std::int32_t>(c.table_value * inverse_multiplier % 2147483647);
    double u = 0.0;
    for (int i = 0; i < 1000; ++i) {
      s = word;
      u = uniform01(&s);
      ASSERT_EQ(s, c.table_value);
    }
    EXPECT_EQ(u, c.draw) << "table value " << c.table_value;
  }
}

TEST_F(Uniform, DrawsStayInsideTheOpenInterval) {
  std::int32_t s = -3;
  double lo = 1.0, hi = 0.0;
  for (int i = 0; i < 1000000; ++i) {
    const double u = uniform01(&s);
    lo = u < lo ? u : lo;
    hi = u > hi ? u : hi;
  }
  EXPECT_GE(lo, smallest_draw);
  EXPECT_LE(hi, largest_draw);
  EXPECT_GT(hi, 0.9999);
  EXPECT_LT(lo, 1e-4);
}

// The local state word is the low 32 bits of -t: 2^32 + 2 acts as 2, and
// 2^32 + 1 as 1. Clock values 0 and 1 both initialise from 1, and so does
// -1 (local word +1) on a fresh generator.
TEST_F(Uniform, SeedFromTimeRebuildsTheTableFromTheClockValue) {
  struct Case {
    std::time_t t;
    std::int32_t seed;
  };
  const Case cases[] = {
      {1, 893351817},  // trunc(0.41599935685098144 * 2147483647) + 1
      {0, 893351817},
      {-1, 893351817},
      {(std::time_t{1} << 32) + 1, 893351817},
      {std::numeric_limits<std::time_t>::min(), 893351817},
      {2, 735081008},
      {(std::time_t{1} << 32) + 2, 735081008},
      {2147483647, 1},  // a table of zeros hands out 0
  };
  for (const Case& c : cases) {
    peakrisk::testing::reset_model_state();
    EXPECT_EQ(seed_from_time(c.t), c.seed) << "t = " << c.t;
  }
  std::int32_t other = -9;
  draws(&other, 50);
  EXPECT_EQ(seed_from_time(1), 893351817) << "an existing table is rebuilt";
}

// The whole of a generator value.
void expect_same(const generator& a, const generator& b) {
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(std::vector<std::int32_t>(std::begin(a.table), std::end(a.table)),
            std::vector<std::int32_t>(std::begin(b.table), std::end(b.table)));
  EXPECT_EQ(a.last_output, b.last_output);
  EXPECT_EQ(a.has_deviate, b.has_deviate);
  EXPECT_EQ(a.deviate, b.deviate);
}

// For a clock value from 1 to 2^31 - 1, seeded_generator(t) is what
// seed_from_time(t) leaves in a fresh process, the seed as its word: the same
// word and the same draws after it, the runs that these values have always
// given. 2^31 - 1 makes the local word -(2^31 - 1), which builds a table of
// zeros.
TEST_F(Uniform, SeededGeneratorIsWhatSeedFromTimeLeavesInAFreshProcess) {
  const std::time_t clock_values[] = {1,          2,          3,         2147483645,
                                      2147483646, 2147483647, 1766400000};
  for (const std::time_t t : clock_values) {
    peakrisk::testing::reset_model_state();
    std::int32_t s = seed_from_time(t);
    generator g = seeded_generator(t);
    EXPECT_EQ(g.state, s) << "t = " << t;
    EXPECT_FALSE(g.has_deviate) << "t = " << t;
    std::vector<double> by_generator;
    for (int i = 0; i < 200; ++i) by_generator.push_back(uniform01(g));
    EXPECT_EQ(by_generator, draws(&s, 200)) << "t = " << t;
    EXPECT_EQ(g.state, s) << "t = " << t;
  }
}

TEST_F(Uniform, ClockValuesSplitIntoAStartAndLapsOfTwoToThe31MinusTwo) {
  constexpr std::time_t lap = 2147483646;
  const struct {
    std::time_t t;
    std::int32_t r;
    std::int64_t k;
  } cases[] = {
      {1, 1, 0},
      {2147483647, 2147483647, 0},  // the range's own rule, whatever the split
      {2147483648, 2, 1},
      {2 * lap + 1, 1, 2},
      {0, 2147483646, -1},
      {-1, 2147483645, -1},
      {-lap, 2147483646, -2},
      {-lap + 1, 1, -1},
      {std::time_t{1} << 60, 1073741824, 536870912},
      {-(std::time_t{1} << 60), 1073741822, -536870913},
      {std::numeric_limits<std::time_t>::min(), 2147483638, -4294967301},
      {std::numeric_limits<std::time_t>::max(), 7, 4294967300},
  };
  for (const auto& c : cases) {
    const seed_split got = split_seed_time(c.t);
    EXPECT_EQ(got.r, c.r) << "t = " << c.t;
    EXPECT_EQ(got.k, c.k) << "t = " << c.t;
    if (c.t < 1 || c.t > 2147483647) {
      EXPECT_EQ(static_cast<__int128>(got.k) * lap + got.r, c.t) << "t = " << c.t;
    }
  }
}

TEST_F(Uniform, DrawsFactorMovesTheWordAsThatManyDrawsStepIt) {
  std::int32_t s = 12345;
  for (std::int64_t n = 0; n < 300; ++n) {
    ASSERT_EQ(moved_state(12345, draws_factor(n)), s) << n;
    ASSERT_EQ(moved_state(s, draws_factor(-n)), 12345) << n;
    s = static_cast<std::int32_t>(std::int64_t{s} * 16807 % 2147483647);
  }
  EXPECT_EQ(draws_factor(2147483646), 1u) << "one period";
  EXPECT_EQ(draws_factor(2147483646ll * 5 + 3), draws_factor(3));
  EXPECT_EQ(draws_factor(-1), 1407677000u);  // the inverse of 16807
  // 16807 is a primitive root: half a period gives -1.
  EXPECT_EQ(draws_factor(1073741823), 2147483646u);
  // The largest product the reduction meets.
  EXPECT_EQ(moved_state(2147483646, 2147483646), 1);
  std::int32_t word = -1;
  uniform01(&word);
  const std::int32_t before = word;
  for (int i = 0; i < 1000; ++i) uniform01(&word);
  EXPECT_EQ(moved_state(before, draws_factor(1000)), word);
}

// The whole state of a generator, to tell runs apart.
std::vector<std::int32_t> whole_state(const generator& g) {
  std::vector<std::int32_t> v(std::begin(g.table), std::end(g.table));
  v.push_back(g.state);
  v.push_back(g.last_output);
  return v;
}

std::vector<std::int32_t> first_table_values(generator g, int count) {
  std::vector<std::int32_t> v(static_cast<std::size_t>(count) + 1);
  draw_table_values(1, largest_table_value, count, ivec{v.data(), 0}, g);
  v.erase(v.begin());
  std::sort(v.begin(), v.end());
  return v;
}

// Clock values outside 1..2^31 - 1, on both sides of every boundary of the
// rule (0, the negative values, 2038, 2^32, the laps, +-2^60), each give a
// run of their own: another state, and first draws that share no value with
// any other of them, nor with the run of their own start r, nor with the
// runs at the ends of the range. Two streams of 200 values drawn at random
// from 2^31 share one with a chance of 2e-5.
TEST_F(Uniform, ClockValuesOutsideTheRangeGiveRunsOfTheirOwn) {
  constexpr std::time_t lap = 2147483646, limit = std::time_t{1} << 60;
  const std::time_t outside[] = {
      0,           -1,          -2,          -lap + 1,     -lap,
      -lap - 1,    -2147483648, -2147483649, -2 * lap + 1, -2 * lap,
      2147483648,  2147483649,  2147483650,  2 * lap,      2 * lap + 1,
      2 * lap + 2, 4294967295,  4294967296,  4294967297,   4294967298,
      3 * lap + 1, limit - 1,   limit,       -limit,       -limit + 1};
  const std::time_t range_ends[] = {1, 2, 2147483646, 2147483647};
  std::vector<std::vector<std::int32_t>> states, streams;
  for (const std::time_t t : range_ends) {
    states.push_back(whole_state(seeded_generator(t)));
    streams.push_back(first_table_values(seeded_generator(t), 200));
  }
  for (const std::time_t t : outside) {
    const generator g = seeded_generator(t);
    const seed_split at = split_seed_time(t);
    ASSERT_NE(at.k, 0) << "t = " << t;
    const std::vector<std::int32_t> own = first_table_values(g, 200);
    const std::vector<std::int32_t> start =
        first_table_values(seeded_generator(at.r), 200);
    std::vector<std::int32_t> common;
    std::set_intersection(own.begin(), own.end(), start.begin(), start.end(),
                          std::back_inserter(common));
    EXPECT_TRUE(common.empty())
        << "t = " << t << " shares draws with the run of " << at.r;
    for (std::size_t i = 0; i < streams.size(); ++i) {
      common.clear();
      std::set_intersection(own.begin(), own.end(), streams[i].begin(), streams[i].end(),
                            std::back_inserter(common));
      EXPECT_TRUE(common.empty()) << "t = " << t << " shares draws with run " << i;
      EXPECT_NE(whole_state(g), states[i]) << "t = " << t << ", run " << i;
    }
    states.push_back(whole_state(g));
    streams.push_back(own);
  }
}

TEST_F(Uniform, SeededGeneratorIsFreshWhateverWasDrawnBefore) {
  const generator first = seeded_generator(1766400000);
  std::int32_t word = -9;
  draws(&word, 50);
  normal_deviate(&word);  // leaves a deviate in the shared cache
  generator other = seeded_generator(7);
  uniform01(other);
  normal_deviate(other);
  expect_same(seeded_generator(1766400000), first);
}

TEST_F(Uniform, SeedsLieBetweenTwoAnd2147483390) {
  for (std::time_t t = 1700000000; t < 1700020000; ++t) {
    const std::int32_t seed = seed_from_time(t);
    ASSERT_GE(seed, 2);
    ASSERT_LE(seed, 2147483390);
  }
}

TEST_F(Uniform, SeedFromClockIsSeedFromTimeOfTheClock) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::time_t before = std::time(nullptr);
    const std::int32_t first = seed_from_clock();
    const std::int32_t second = seed_from_clock();
    if (std::time(nullptr) != before) continue;  // a second boundary passed
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, seed_from_time(before));
    return;
  }
  FAIL() << "the clock never stood still for two calls";
}

// The table values a run of draws hands out, as uniform01 draws them: the
// deviate of each value below the cap gives the value back.
std::vector<std::int32_t> values_by_single_draws(std::int32_t lo, std::int32_t hi,
                                                 int count, std::int32_t* state) {
  std::vector<std::int32_t> found;
  while (static_cast<int>(found.size()) < count) {
    const double u = uniform01(state);
    const auto v = static_cast<std::int32_t>(std::lround(u * 2147483647.0));
    if (v >= lo && v <= hi) found.push_back(v);
  }
  return found;
}

// Drawing values in a run or one by one gives the same values and leaves the
// word, the table and the last output the same: the draws after it agree.
TEST_F(Uniform, RunOfTableValuesIsTheSingleDrawsFiltered) {
  struct Case {
    const char* what;
    std::int32_t start;  // the word before the run; a fresh table first
    bool fresh;
    std::int32_t lo, hi;
    int count;
  };
  const Case cases[] = {
      {"every value", 12345, false, 1, 2147483389, 5000},
      {"a narrow range", 777, false, 1000000000, 1010000000, 40},
      {"one value", 3, false, 0, 0, 1},  // the 300th value drawn from 3
      {"a run of one", 99, false, 1, 2147483389, 1},
      {"fresh generator", -1, true, 1, 2147483389, 100},
      {"negative word re-initialises", -4242, false, 1, 1500000000, 100},
      {"modulus as the word", 2147483647, false, 1, 2147483389, 100},
  };
  for (Case c : cases) {
    auto start = [&c](std::int32_t* s) {
      peakrisk::testing::reset_model_state();
      *s = -9;
      if (!c.fresh) draws(s, 37);
      *s = c.start;
    };
    if (c.lo == 0) {
      std::int32_t s;
      start(&s);
      c.lo = c.hi = values_by_single_draws(1, 2147483389, 300, &s).back();
    }
    std::vector<double> after[2];
    std::int32_t state[2];
    std::vector<std::int32_t> got[2];
    for (int way = 0; way < 2; ++way) {
      std::int32_t s;
      start(&s);
      if (way == 0) {
        got[way] = values_by_single_draws(c.lo, c.hi, c.count, &s);
      } else {
        std::vector<std::int32_t> dest(static_cast<std::size_t>(c.count) + 2, -7);
        draw_table_values(c.lo, c.hi, c.count, ivec{dest.data(), 0}, &s);
        EXPECT_EQ(dest.front(), -7) << c.what;
        EXPECT_EQ(dest.back(), -7) << c.what;
        got[way].assign(dest.begin() + 1, dest.end() - 1);
      }
      state[way] = s;
      after[way] = draws(&s, 200);
    }
    EXPECT_EQ(got[1], got[0]) << c.what;
    EXPECT_EQ(state[1], state[0]) << c.what;
    EXPECT_EQ(after[1], after[0]) << c.what;
  }
}

TEST_F(Uniform, DeviateOfATableValueIsTheDrawThatHandsItOut) {
  EXPECT_EQ(uniform01_of(1), smallest_draw);
  EXPECT_EQ(uniform01_of(2147483389), 0.9999998798593878);
  EXPECT_EQ(uniform01_of(2147483390), largest_draw);
  EXPECT_EQ(uniform01_of(largest_table_value), largest_draw);
}

}  // namespace
