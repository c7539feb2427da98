// The selection's passes on the wider lanes (select_avx2.cpp,
// select_avx512.cpp), each compiled for its own instruction set: exact,
// since they only compare and copy. Only for a path that has_lane_path;
// built where PEAKRISK_WIDE_LANES is. Not installed.
#pragma once

#include <cstdint>

namespace peakrisk {

// The smallest and the largest bit pattern of a[0..n), as unsigned
// integers, merged into *low and *high; the first i not done (the caller
// does the rest).
std::uint32_t extremes_avx2(const double* a, std::uint32_t n, std::uint64_t* low,
                            std::uint64_t* high);
std::uint32_t extremes_avx512(const double* a, std::uint32_t n, std::uint64_t* low,
                              std::uint64_t* high);

// The elements of from[0..n) whose bin, (bits - low) >> shift, is one of
// bins[0..n_bins) (n_bins at most 8), copied in order to to[*kept..]
// (to may be from itself), *kept advanced past them; the first i not done.
// May write up to 8 places beyond what it keeps.
std::uint32_t pack_avx2(const double* from, std::uint32_t n, double* to,
                        std::uint32_t* kept, std::uint64_t low, int shift,
                        const std::uint32_t* bins, int n_bins);
std::uint32_t pack_avx512(const double* from, std::uint32_t n, double* to,
                          std::uint32_t* kept, std::uint64_t low, int shift,
                          const std::uint32_t* bins, int n_bins);

}  // namespace peakrisk
