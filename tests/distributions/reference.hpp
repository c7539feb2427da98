// Reference values of tests/data/special_reference.txt and of the other
// tables there (each written once by the make_*_reference.py beside it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peakrisk_test {

// The numeric fields of every record whose first field is `name`, in file
// order, from the file of tests/data given. Values too small for a double
// read as zero.
std::vector<std::vector<double>> reference_records(
    const std::string& name, const std::string& file = "special_reference.txt");

// Units in the last place between two finite doubles (+0 and -0 are one
// apart, so that a sign is never lost unseen).
std::int64_t ulps_apart(double a, double b);

}  // namespace peakrisk_test
