// Reference values of tests/data/special_reference.txt (written once by
// make_special_reference.py beside it).
#pragma once

#include <string>
#include <vector>

namespace peakrisk_test {

// The numeric fields of every record whose first field is `name`, in file
// order. Values too small for a double read as zero.
std::vector<std::vector<double>> reference_records(const std::string& name);

}  // namespace peakrisk_test
