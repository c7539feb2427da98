// The records of tests/data/family_reference.txt (written by
// make_family_reference.py beside it): fields as text, numbers read on
// demand, the named samples as one-based vectors.
#pragma once

#include <string>
#include <vector>

#include "peakrisk/families/fit.hpp"

namespace peakrisk_test {

struct family_record {
  std::vector<std::string> fields;  // after the kind
  double number(std::size_t i) const;
};

// Every record of the kind, in file order.
std::vector<family_record> family_records(const std::string& kind);

// The values of the sample (or of its years) by name.
std::vector<double> family_sample(const std::string& name);
std::vector<double> family_years(const std::string& name);

peakrisk::family family_of(const std::string& name);

}  // namespace peakrisk_test
