// The standard normal cumulative distribution function.
#pragma once

namespace peakrisk {

// P(Z <= x) for a standard normal Z.
double normal_cdf(double x);

}  // namespace peakrisk
