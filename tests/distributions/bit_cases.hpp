// The distribution library's functions over many arguments from a fixed
// generator, for the test that their results are the same bits on every
// processor variant: each case fills its results, in a fixed order, from
// arguments that depend on nothing but the case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peakrisk_test {

struct bit_case {
  std::string name;
  std::vector<double> (*results)();
};

// Every function of the library that reaches the exponential or a logarithm,
// bit_case_calls calls each (the variates from a fresh model state and a
// seed of their own).
const std::vector<bit_case>& bit_cases();
inline constexpr int bit_case_calls = 100000;

// The C library's exp over as many arguments in [-700, 700]: its digest
// changes with the processor variant, which shows that a setting took effect.
std::vector<double> c_library_exps();

// FNV-1a over the results' bit patterns.
std::uint64_t bit_digest(const std::vector<double>& results);

}  // namespace peakrisk_test
