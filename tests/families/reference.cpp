/*
 * Looks up test reference data in a text file, which is read afresh on each call. Lines whose
 * first word is the wanted kind become records of text fields, and the named lookups turn the
 * first record with that name into numbers. A file that will not open, a kind with no records or
 * an unknown name throws.
 */
#include "families/reference.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace peakrisk_test {

// Text that is no number reads as 0, while an index past the last field throws from at().
double family_record::number(std::size_t i) const {
  return std::strtod(fields.at(i).c_str(), nullptr);
}

std::vector<family_record> family_records(const std::string& kind) {
  const std::string path = std::string(PEAKRISK_TEST_DATA) + "/family_reference.txt";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<family_record> records;
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string first, field;
    if (!(f >> first) || first != kind) continue;
    family_record r;
    while (f >> field) r.fields.push_back(field);
    records.push_back(r);
  }
  if (records.empty()) throw std::runtime_error("no " + kind + " records in " + path);
  return records;
}

namespace {

std::vector<double> named(const std::string& kind, const std::string& name) {
  for (const family_record& r : family_records(kind)) {
    if (r.fields[0] != name) continue;
    std::vector<double> v;
    // A line "sample a 1 2" has the fields a, 1, 2, so numbers start at index 1.
    for (std::size_t i = 1; i < r.fields.size(); ++i) v.push_back(r.number(i));
    return v;
  }
  throw std::runtime_error("no " + kind + " " + name);
}

}  // namespace

std::vector<double> family_sample(const std::string& name) {
  return named("sample", name);
}
std::vector<double> family_years(const std::string& name) {
  return named("years", name);
}

peakrisk::family family_of(const std::string& name) {
  const auto f = peakrisk::family_named(name);
  if (!f) throw std::runtime_error("no family " + name);
  return *f;
}

}  // namespace peakrisk_test
