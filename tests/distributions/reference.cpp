/*
 * Reads the records of one name from a whitespace-separated text table, and measures how many
 * representable steps lie between two doubles.
 */
#include "distributions/reference.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace peakrisk_test {

std::vector<std::vector<double>> reference_records(const std::string& name,
                                                   const std::string& file) {
  const std::string path = std::string(PEAKRISK_TEST_DATA) + "/" + file;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<std::vector<double>> records;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first;
    if (!(fields >> first) || first != name) continue;
    std::vector<double> values;
    std::string field;
    while (fields >> field) values.push_back(std::strtod(field.c_str(), nullptr));
    records.push_back(values);
  }
  // A misspelt name must not give an empty list, over which a test's loop would pass without
  // checking anything.
  if (records.empty()) throw std::runtime_error("no " + name + " records in " + path);
  return records;
}

std::int64_t ulps_apart(double a, double b) {
  // The bit patterns as integers in the order of the doubles, -0 just
  // below +0.
  auto ordered = [](double x) {
    std::int64_t i;
    std::memcpy(&i, &x, sizeof i);
    // Negative patterns grow with the magnitude, so they are turned round: +0 gives 0, -0 gives -1
    // and the smallest negative subnormal -2.
    return i < 0 ? -1 - (i & 0x7fffffffffffffff) : i;
  };
  const std::int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

}  // namespace peakrisk_test
