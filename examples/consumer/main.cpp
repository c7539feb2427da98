// A few quantiles and a seeded draw of variates from the peakrisk library.
#include <cstdint>
#include <cstdio>

#include "peakrisk/peakrisk.hpp"

int main() {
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
  return 0;
}
