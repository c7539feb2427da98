// The distribution library's results are the same bits on every processor
// variant: the digest of each function's results over many arguments
// against the digest recorded on the development machine, in this process
// and in a child process whose C library takes the variants of a processor
// without AVX2 and FMA (whose exp and log differ from the others' in the
// last bit of about one result in a thousand).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "distributions/bit_cases.hpp"

namespace {

using namespace peakrisk_test;

// Recorded with bit_case_calls calls each.
const std::map<std::string, std::uint64_t> recorded = {
    {"log_gamma", 0x02d6526f096ee5ea},
    {"log_beta", 0x0cf643ecdfe0e06f},
    {"incomplete_beta", 0x1f0f69f560ee3cc3},
    {"qbeta", 0x6a24fa5bbe5adc1f},
    {"qnormal", 0x023bfff61ea128c9},
    {"qlognormal", 0x923a676edd3ad802},
    {"lognormal_params", 0x93db8547d3a4b3d9},
    {"trunc_exp_pdf", 0x8320fc2ed0e4470e},
    {"trunc_exp_cdf", 0x7d86dd460cc2091b},
    {"trunc_exp_quantile", 0x666aca688b15b164},
    {"trunc_exp_mean_gap", 0x7ba577c306e02782},
    {"trunc_exp_scale_for_mean", 0xc153e783517a12d7},
    {"lognormal_rv", 0xc2004bcdd1e8409c},
    {"trunc_lognormal_rv", 0xc5ae53a9d2903a64},
    {"gamma_rv", 0x38a2f18746e5225e},
    {"beta_rv", 0x41c68937556e1727},
    {"chisq_rv", 0x721dcba148e49ab3},
    {"student_t_rv", 0x4fcf710661531604},
};

// The setting that makes the C library take an older processor's variants
// (both spellings of the feature names; unknown names are ignored).
const char* const older_machine =
    "glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA,-AVX512F";

TEST(DistributionBits, DigestsAsRecorded) {
  for (const bit_case& c : bit_cases()) {
    const auto want = recorded.find(c.name);
    const std::uint64_t got = bit_digest(c.results());
    if (want == recorded.end()) {
      ADD_FAILURE() << "no digest recorded for " << c.name;
      continue;
    }
    EXPECT_EQ(got, want->second) << c.name << std::hex << ": " << got;
  }
  EXPECT_EQ(recorded.size(), bit_cases().size());
  // For the run on the older machine's variants, which compares it with its own.
  std::printf("C library exp digest %016" PRIx64 "\n", bit_digest(c_library_exps()));
}

// The test above in a child process with the older processor's variants,
// and the proof that they were taken: on a processor with AVX2 and FMA the
// C library's own digest differs there.
TEST(DistributionBits, DigestsAsRecordedOnAnOlderProcessorsVariants) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  const std::string command = std::string("GLIBC_TUNABLES=") + older_machine + " '" +
                              self +
                              "' --gtest_filter=DistributionBits.DigestsAsRecorded 2>&1";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, child)) > 0;)
    out.append(buffer, got);
  const int status = pclose(child);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;

  char here[64];
  std::snprintf(here, sizeof here, "C library exp digest %016" PRIx64,
                bit_digest(c_library_exps()));
  const bool c_library_changed = out.find(here) == std::string::npos;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    EXPECT_TRUE(c_library_changed) << "the setting did not change the C library's exp";
  else
    std::printf("no AVX2 and FMA here: the C library has one variant\n");
}

}  // namespace
