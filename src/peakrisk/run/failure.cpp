/*
 * Turns a double into text of at most nine significant digits.
 */
#include "peakrisk/run/failure.hpp"

#include <cstdio>

namespace peakrisk {

std::string message_number(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", x);
  return buf;
}

}  // namespace peakrisk
