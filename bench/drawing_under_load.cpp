// Times the drawing thread's work alone (as peakrisk_serial_bound does)
// while other threads keep every other core busy with the finishing's
// arithmetic on data of their own: the quantiles, logarithms, normal
// distribution and statistics of one realization, over and over, sharing
// nothing with the drawing. Shows how much busy neighbours alone slow the
// serial chain, apart from any hand-off. Prints nanoseconds per accepted
// draw and the realizations the load finished.
//
//   peakrisk_drawing_under_load LOAD_THREADS INPUT
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench_input.hpp"
#include "peakrisk/peakrisk.hpp"

int main(int argc, char** argv) {
  using namespace peakrisk;
  if (argc != 3) {
    std::fprintf(stderr, "usage: peakrisk_drawing_under_load LOAD_THREADS INPUT\n");
    return 2;
  }
  const int n_load = std::atoi(argv[1]);
  const run_setup setup = bench_setup(argv[2]);
  generator g = seeded_generator(1);
  const std::int32_t n_outer = setup.n_outer, n_inner = setup.n_inner;
  const std::int32_t n_peaks = setup.record.n, n_tail = setup.record.tail;

  // The load's data: one realization, drawn before the timing.
  realization_draw load_draw(n_peaks, n_inner);
  if (draw_realization(setup, 1, load_draw, g, nullptr, {})) return 1;
  std::atomic<bool> stop{false};
  std::atomic<long> finished{0};
  std::vector<std::thread> load;
  for (int t = 0; t < n_load; ++t)
    load.emplace_back([&] {
      const owned_dvector z(1, n_inner), risks(1, n_inner);
      std::int32_t ranks[5];
      percentile_ranks(n_inner, ranks);
      while (!stop.load(std::memory_order_relaxed)) {
        peak_quantiles(n_peaks, n_tail, load_draw.record.get(), load_draw.scale, n_inner,
                       load_draw.values.get(), z.get());
        portable_log10s(n_inner, z.get(), z.get());
        for (std::int32_t i = 1; i <= n_inner; ++i)
          z[i] = z[i] * load_draw.slope + load_draw.intercept;
        normal_cdfs(n_inner, z.get(), risks.get());
        double column[7];
        realization_statistics(risks.get(), n_inner, ranks, false, column);
        finished.fetch_add(1, std::memory_order_relaxed);
      }
    });

  realization_draw draw(n_peaks, n_inner);
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t j = 1; j <= n_outer; ++j)
    if (draw_realization(setup, j, draw, g, nullptr, {})) return 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  stop.store(true);
  for (auto& t : load) t.join();
  std::fprintf(stderr, "%.3f ns per draw with %d load threads (%ld realizations)\n",
               seconds * 1e9 / (double(n_outer) * n_inner), n_load, finished.load());
  return 0;
}
