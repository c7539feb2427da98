// Times the serial chain of the nested loop on an input file: per
// realization the drawing thread's whole work (bootstrap, tail, slope and
// intercept, the range of accepted table values, every draw in the order of
// the stream), with nothing of the finishing. Prints nanoseconds per inner
// simulation, that is per accepted draw.
//
//   peakrisk_serial_bound SEED INPUT
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_input.hpp"
#include "peakrisk/peakrisk.hpp"

int main(int argc, char** argv) {
  using namespace peakrisk;
  if (argc != 3) {
    std::fprintf(stderr, "usage: peakrisk_serial_bound SEED INPUT\n");
    return 2;
  }
  const run_setup setup = bench_setup(argv[2]);
  generator g = seeded_generator(std::atoll(argv[1]));
  const std::int32_t n_outer = setup.n_outer, n_inner = setup.n_inner;
  realization_draw draw(setup.record.n, n_inner);

  const auto start = std::chrono::steady_clock::now();
  double checksum = 0.0;
  for (std::int32_t j = 1; j <= n_outer; ++j) {
    if (const step_result f = draw_realization(setup, j, draw, g, nullptr, {})) {
      std::fprintf(stderr, "%s\n", f->message.c_str());
      return 1;
    }
    checksum += draw.values[n_inner];
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "%.3f %.17g\n", seconds * 1e9 / (double(n_outer) * n_inner),
               checksum);
  return 0;
}
