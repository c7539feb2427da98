// The realizations file of a seeded run and what NumPy and SciPy computed
// from it (tests/data/make_analysis_reference.py), for the tests of the
// analysis layer.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace peakrisk_test {

// The columns of tests/data/analysis_realizations.csv by header name.
const std::map<std::string, std::vector<double>>& fixture_realizations();

// The lines of tests/data/analysis_reference.txt that start with `kind`,
// split into words, the kind itself left out.
std::vector<std::vector<std::string>> reference_lines(const std::string& kind);

// A column of the fixture under its header name.
const std::vector<double>& fixture_column(const std::string& name);

// Numbers of a reference line from word `first` on.
std::vector<double> numbers_from(const std::vector<std::string>& words,
                                 std::size_t first);

}  // namespace peakrisk_test
