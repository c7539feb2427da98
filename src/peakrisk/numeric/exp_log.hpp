// The exponential and the logarithms, with the same bits on every machine.
//
// The C library picks its exp and log at start-up by processor feature, and
// its variants for processors with and without fused multiply-add differ in
// the last bit of about one result in a thousand. These use the double's
// +, -, *, / alone, in a fixed order (the build forbids contraction into
// fused operations), so a result depends on its argument only.
//
// Method. exp(x) = 2^m * 2^(j/128) * exp(r), |r| <= ln(2)/256, the table
// value in two doubles and exp(r) - 1 by its Taylor polynomial of degree 6;
// log(x) = k ln(2) - log(inv) + log1p(z inv - 1) with z in [0.6875, 1.375),
// inv from a table of 128 with 10 significant bits (so z inv is exact in two
// doubles), log1p by its series of degree 10; products that must be exact
// are split at 26 bits. Every term that reaches the result carries about 68
// bits, so the final rounding is the correct one except when the exact
// value lies within about 2^-68 (relative) of the midpoint between two
// doubles, and the error is below 0.5 + 2^-15 units in the last place: the
// test's table of 5500 values, computed independently to 60 digits, is
// rounded correctly throughout. Subnormal results of exp are rounded twice
// (within 1 unit).
//
// The others are built on these and are not correctly rounded: pow for
// x > 0 carries y log(x) in two doubles (within about 1 unit), atanh and tanh
// within a few units. expm1(x) = e^x - 1 is x + x^2 (1/2 + x/6 + ... +
// x^4/720) for |x| < 2^-9, elsewhere 2^m hi - 1 summed exactly from the
// exponential's parts (cancellation costs at most 9 of their 68 bits), and
// -1 below -40: within 1 unit, correctly rounded in all but 2 of 200000
// arguments over its range and in every one of the test's table of 3142,
// computed independently (mpmath at 200 bits).
//
// Special values follow the C library: NaN in, NaN out; exp overflows to
// +inf and underflows to +0; log(0) = -inf, log of a negative number NaN,
// log(+inf) = +inf; expm1(-inf) = -1, expm1(+-0) = +-0.
#pragma once

#include <cstdint>

#include "peakrisk/numeric/arrays.hpp"
#include "peakrisk/numeric/lanes.hpp"

namespace peakrisk {

double portable_exp(double x);
double portable_log(double x);
double portable_log10(double x);
double portable_log1p(double x);
double portable_expm1(double x);
double portable_pow(double x, double y);  // x > 0 (other x: NaN)
double portable_atanh(double x);
double portable_tanh(double x);

// The rounding error of a sum and of a product, for callers that must carry
// it into an argument of the above: a + b = (a + b rounded) + sum_error(a, b)
// exactly (Knuth's two-sum), and a b = (a b rounded) + product_error(a, b)
// to within 2^-103 |a b| (Dekker's product of the 26- and 27-bit parts above,
// of which only the product of the low parts rounds; exact in 858 of the
// test's 900 products, computed exactly with rational numbers, within
// 2^-104 in the others) while the product is clear of overflow and of the
// subnormal range.
double sum_error(double a, double b);
double product_error(double a, double b);

// y[i] = portable_exp(x[i]), portable_log(x[i]), portable_log10(x[i]) for
// i = 1..count (y may be x), on a path of lanes.hpp that the processor has
// (has_lane_path), or on the widest it has: the same operations in the same
// order on each lane, so the same bits on every path; the arguments with
// special results one at a time. Each path runs two registers side by side
// where that measured faster (each hides the other's latencies), and loads
// the table rows lane by lane (AVX2's and AVX-512's gathers measured up to
// three times slower on this project's processors). Measured per value over
// blocks of 512 (BM_portable_array, on an AMD EPYC), exp: 5.4 ns scalar,
// 2.6 SSE2, 1.6 AVX2, 0.8 AVX-512; log10: 8.1, 3.0, 2.1, 1.3. The array
// log10 takes a shorter path for arguments in [2^-60, 2^60] with a test
// that proves its result correctly rounded, and the accurate path for the
// about 2 in 100 that fail it: the same bits, at about two thirds of the
// cost.
void portable_exps(lane_path path, std::int32_t count, dvec x, dvec y);
void portable_logs(lane_path path, std::int32_t count, dvec x, dvec y);
void portable_log10s(lane_path path, std::int32_t count, dvec x, dvec y);
void portable_exps(std::int32_t count, dvec x, dvec y);
void portable_logs(std::int32_t count, dvec x, dvec y);
void portable_log10s(std::int32_t count, dvec x, dvec y);

}  // namespace peakrisk
