// A few quantiles and a seeded draw of variates from the peakrisk library,
// then one whole run in-process on the input file named by the argument.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "peakrisk/peakrisk.hpp"

int main(int argc, char** argv) {
  using namespace peakrisk;
  for (double p : {0.5, 0.95, 0.975, 1e-10})
    std::printf("qnormal(%g) = %.15g\n", p, qnormal(p));
  std::printf("normal_cdf(1.644854) = %.9f\n", normal_cdf(1.644854));
  std::printf("qbeta(0.3, 2, 3) = %.15g\n", qbeta(0.3, 2.0, 3.0));

  // A negative state starts the generator from its magnitude: the same
  // values on every run and every machine.
  std::int32_t state = -20261222;
  std::printf("uniform01:");
  for (int i = 0; i < 3; ++i) std::printf(" %.17g", uniform01(&state));
  std::printf("\ngamma_rv(2.5, 1.5): %.17g\n", gamma_rv(2.5, 1.5, &state));
  std::printf("beta_rv(2, 5, 0, 10): %.17g\n", beta_rv(2.0, 5.0, 0.0, 10.0, &state));
  std::printf("TriRV(1, 4, 2): %.17g\n", TriRV(1.0, 4.0, 2.0, &state));

  if (argc < 2) return 0;
  std::ifstream in(argv[1]);
  std::ostringstream text;
  text << in.rdbuf();
  peakrisk::run_request request;
  request.input_text = text.str();
  request.seed_time = 20261222;
  const peakrisk::run_result result = peakrisk::run(request);
  std::printf("run: status %d, %zu files\n", result.status, result.files.size());
  for (const peakrisk::output_file& file : result.files)
    if (file.name == "riverside.pct")  // its middle line: the median realization
      std::printf("%s", file.bytes.substr(499 * 100, 100).c_str());
  return result.status;
}
