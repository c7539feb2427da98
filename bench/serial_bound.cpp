// Times the serial chain of the nested loop on an input file: per
// realization the drawing thread's whole work (bootstrap, tail, slope and
// intercept, the range of accepted table values, every draw in the order of
// the stream), with nothing of the finishing. Prints nanoseconds per inner
// simulation, that is per accepted draw.
//
//   peakrisk_serial_bound SEED INPUT
//
// Run it in a scratch directory: the set-up creates the input's output files.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "peakrisk/peakrisk.hpp"

int main(int argc, char** argv) {
  using namespace peakrisk;
  if (argc != 3) {
    std::fprintf(stderr, "usage: peakrisk_serial_bound SEED INPUT\n");
    return 2;
  }
  char* args[] = {argv[0], argv[2], const_cast<char*>("1")};
  std::FILE* console = std::freopen("/dev/null", "w", stdout);
  if (console == nullptr) return 2;
  run_state_t state;
  set_up_run(parse_command_line(3, args), &state);
  const run_setup& setup = state.setup;
  std::int32_t generator = seed_from_time(std::atoll(argv[1]));
  const std::int32_t n_outer = setup.n_outer, n_inner = setup.n_inner;
  const owned_dvector record(1, n_peaks);
  const owned_ivector values(1, n_inner);
  realization_draw draw{record.get(), values.get()};

  const auto start = std::chrono::steady_clock::now();
  double checksum = 0.0;
  for (std::int32_t j = 1; j <= n_outer; ++j) {
    draw_realization(setup, j, &draw, &generator);
    checksum += values[n_inner];
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "%.3f %.17g\n", seconds * 1e9 / (double(n_outer) * n_inner),
               checksum);
  return 0;
}
