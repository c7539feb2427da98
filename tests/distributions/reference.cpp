/*
 * Reads the data file afresh on each call and returns the rows of one name; a missing file or a
 * name without rows throws, so a test looping over them cannot pass by checking nothing.
 */
#include "distributions/reference.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace peakrisk_test {

std::vector<std::vector<double>> reference_records(const std::string& name) {
  const std::string path = std::string(PEAKRISK_TEST_DATA) + "/special_reference.txt";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<std::vector<double>> records;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first;
    if (!(fields >> first) || first != name) continue;
    std::vector<double> values;
    // Fields are taken as text, so a number out of range does not end the loop early.
    std::string field;
    while (fields >> field) values.push_back(std::strtod(field.c_str(), nullptr));
    records.push_back(values);
  }
  if (records.empty()) throw std::runtime_error("no " + name + " records in " + path);
  return records;
}

}  // namespace peakrisk_test
