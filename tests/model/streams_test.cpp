// Generator values against each other and against the state-word forms, over
// every kind of draw of the random and model layers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <thread>
#include <vector>

#include "peakrisk/model/dose_response.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/views.hpp"
#include "peakrisk/random/internal/testing.hpp"
#include "peakrisk/random/normal.hpp"
#include "peakrisk/random/uniform.hpp"

namespace {

using namespace peakrisk;

constexpr std::time_t starts[2] = {1766400000, 12345};

// One round of every kind of draw from source (a generator or a state word),
// its outputs appended to out. The single normal deviate leaves a cached one
// to the next round; the run of table values takes the fast path.
template <class Source>
void draw_round(Source&& source, std::vector<double>* out) {
  out->push_back(uniform01(source));
  std::int32_t values[40];
  draw_table_values(1000000000, 1600000000, 40, convert_ivector(values, 1, 40), source);
  out->insert(out->end(), values, values + 40);
  out->push_back(normal_deviate(source));
  double slope = 0.0, intercept = 0.0;
  draw_dose_response(2.0, 0.5, -5.0, 1.0, -0.6, &slope, &intercept, source);
  out->push_back(slope);
  out->push_back(intercept);
  double record[36], resampled[36];
  for (int i = 0; i < 36; ++i) record[i] = 1.0 + i * i;
  resample_sorted_peaks(36, convert_dvector(record, 1, 36),
                        convert_dvector(resampled, 1, 36), source);
  out->insert(out->end(), resampled, resampled + 36);
}

// The stream of a generator started from clock value t, drawn alone, and its
// state word at the end.
std::vector<double> alone(std::time_t t, int rounds) {
  generator g = seeded_generator(t);
  std::vector<double> out;
  for (int r = 0; r < rounds; ++r) draw_round(g, &out);
  out.push_back(g.state);
  return out;
}

TEST(Streams, GeneratorsDrawnInTurnGiveTheirOwnStreamsAndTheWordFormsValues) {
  constexpr int rounds = 300;
  const std::vector<double> want[2] = {alone(starts[0], rounds),
                                       alone(starts[1], rounds)};
  EXPECT_NE(want[0], want[1]);

  generator g[2] = {seeded_generator(starts[0]), seeded_generator(starts[1])};
  std::vector<double> in_turn[2];
  for (int r = 0; r < rounds; ++r)
    for (int k = 0; k < 2; ++k) draw_round(g[k], &in_turn[k]);
  for (int k = 0; k < 2; ++k) {
    in_turn[k].push_back(g[k].state);
    EXPECT_EQ(in_turn[k], want[k]) << "start " << starts[k];
  }

  for (int k = 0; k < 2; ++k) {
    peakrisk::testing::reset_model_state();
    std::int32_t word = seed_from_time(starts[k]);
    std::vector<double> by_word;
    for (int r = 0; r < rounds; ++r) draw_round(&word, &by_word);
    by_word.push_back(word);
    EXPECT_EQ(by_word, want[k]) << "start " << starts[k];
  }
}

TEST(Streams, ThreadsDrawingFromTheirOwnGeneratorsGiveTheSingleThreadStreams) {
  constexpr int rounds = 3000;
  const std::vector<double> want[2] = {alone(starts[0], rounds),
                                       alone(starts[1], rounds)};
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::vector<double> got[2];
    std::atomic<int> started{0};
    std::thread threads[2];
    for (int k = 0; k < 2; ++k) {
      threads[k] = std::thread([&got, &started, k] {
        for (++started; started < 2;) {
        }
        got[k] = alone(starts[k], rounds);
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(got[0], want[0]) << "attempt " << attempt;
    EXPECT_EQ(got[1], want[1]) << "attempt " << attempt;
  }
}

}  // namespace
