// The families compute with the program's own functions only: every fit,
// error, statistic, bootstrap, draw and trend figure has the same bits in a
// second run and under the C library's other mathematical routines (the
// variants for processors without AVX2 and FMA, chosen by GLIBC_TUNABLES).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "families/reference.hpp"
#include "peakrisk/analysis/trend.hpp"
#include "peakrisk/families/empirical_tail.hpp"
#include "peakrisk/families/family.hpp"
#include "peakrisk/families/goodness.hpp"
#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/numeric/views.hpp"

namespace {

using namespace peakrisk;

// FNV-1a over the bit patterns of every value.
struct digest {
  std::uint64_t h = 1469598103934665603ull;
  void add(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    for (int i = 0; i < 8; ++i) {
      h ^= (b >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  void add(const std::vector<double>& v) {
    for (double x : v) add(x);
  }
};

std::uint64_t everything() {
  digest d;
  for (const char* name :
       {"riverside", "trend24", "short8", "long80", "resample36", "ties12"}) {
    std::vector<double> xs = peakrisk_test::family_sample(name);
    std::vector<double> ts = peakrisk_test::family_years(name);
    const std::int32_t n = static_cast<std::int32_t>(xs.size());
    const dvec x = convert_dvector(xs.data(), 1, n);
    for (family f : {family::lognormal, family::weibull, family::gumbel, family::gev}) {
      const family_fit fit = fit_family(f, n, x);
      for (double p : fit.parameters) d.add(p);
      d.add(fit.log_likelihood);
      const fit_errors e = standard_errors(fit, n, x);
      for (double s : e.se) d.add(s);
      const fit_statistics s = goodness_of_fit(fit, n, x);
      d.add(s.ks);
      d.add(s.cvm);
      d.add(s.ad);
      const bootstrap_result b =
          parametric_bootstrap(fit, n, x, bootstrap_seed(3, f), 99);
      d.add(b.ad_p);
      d.add(b.lower);
      d.add(b.upper);
      const family_interval t = truncate(fit, 5.0, 400.0);
      std::vector<double> u(64), y(64), z(64);
      for (int i = 0; i < 64; ++i) u[i] = (i + 0.25) / 64.0;
      draws(t, 64, convert_dvector(u.data(), 1, 64), convert_dvector(y.data(), 1, 64));
      draws_log10(t, 64, convert_dvector(u.data(), 1, 64),
                  convert_dvector(z.data(), 1, 64));
      d.add(y);
      d.add(z);
    }
    const trend_result tr = mann_kendall(n, convert_dvector(ts.data(), 1, n), x);
    d.add(tr.kendall_tau);
    d.add(tr.p_value);
    d.add(tr.sen_slope);
    sort(static_cast<std::uint32_t>(n), x);
    const tail_fit tf = fit_tail(n, 3, x);
    d.add(tf.statistics.ad);
    d.add(tail_bootstrap(tf, 4, 99).ad_p);
  }
  return d.h;
}

// The child this test starts runs it again with PEAKRISK_FAMILY_DIGEST set:
// it then only writes its digest there.
TEST(FamilyBits, SameInASecondRunAndUnderAnotherLibm) {
  const std::uint64_t here = everything();
  if (const char* out = std::getenv("PEAKRISK_FAMILY_DIGEST")) {
    std::ofstream(out) << here << "\n";
    return;
  }
  EXPECT_EQ(everything(), here);
  const std::string file = ::testing::TempDir() + "family_digest.txt";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("GLIBC_TUNABLES",
           "glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA,-AVX512F", 1);
    setenv("PEAKRISK_FAMILY_DIGEST", file.c_str(), 1);
    execl("/proc/self/exe", "peakrisk_tests",
          "--gtest_filter=FamilyBits.SameInASecondRunAndUnderAnotherLibm",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::uint64_t there = 0;
  std::ifstream(file) >> there;
  EXPECT_EQ(there, here);
  std::remove(file.c_str());
}

}  // namespace
