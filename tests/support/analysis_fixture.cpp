/*
 * Turns two test data files into columns of numbers and lists of words. The realizations are
 * parsed once and shared by all callers, while the reference text is read again on each request,
 * and its words become doubles only through numbers_from.
 */
#include "support/analysis_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace peakrisk_test {

const std::map<std::string, std::vector<double>>& fixture_realizations() {
  // A static local is filled on the first call only, so references to its columns stay valid
  // between calls.
  static const std::map<std::string, std::vector<double>> columns = [] {
    std::map<std::string, std::vector<double>> c;
    std::ifstream in(PEAKRISK_TEST_DATA "/analysis_realizations.csv");
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    std::istringstream header(line);
    for (std::string name; std::getline(header, name, ',');) names.push_back(name);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::size_t k = 0;
      // With at(), a row with more fields than the header throws instead of indexing past the
      // names.
      for (std::string field; std::getline(fields, field, ','); ++k)
        c[names.at(k)].push_back(std::strtod(field.c_str(), nullptr));
    }
    return c;
  }();
  return columns;
}

const std::vector<double>& fixture_column(const std::string& name) {
  return fixture_realizations().at(name);
}

std::vector<std::vector<std::string>> reference_lines(const std::string& kind) {
  std::ifstream in(PEAKRISK_TEST_DATA "/analysis_reference.txt");
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first != kind) continue;
    std::vector<std::string> rest;
    for (std::string w; words >> w;) rest.push_back(w);
    lines.push_back(rest);
  }
  // A missing file or a misspelt kind ends here, so a test cannot loop over nothing and pass.
  if (lines.empty()) throw std::runtime_error("no reference lines of kind " + kind);
  return lines;
}

std::vector<double> numbers_from(const std::vector<std::string>& words,
                                 std::size_t first) {
  std::vector<double> v;
  for (std::size_t i = first; i < words.size(); ++i)
    v.push_back(std::strtod(words[i].c_str(), nullptr));
  return v;
}

}  // namespace peakrisk_test
