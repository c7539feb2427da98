// What a run is asked and what it gives, as values: the request that every
// entrance fills (the command line, run(), the web page through run()),
// which the plan (engine/plan.hpp) checks, and the result of run()
// (peakrisk/engine.hpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace peakrisk {

// The environment variable through which the program forces the finishing
// work's path (run_request::lanes); every path gives the same bits.
inline constexpr const char* lanes_variable = "PEAKRISK_LANES";

// clang-format off
struct run_request {
  std::string input_text;                 // the bytes of an input file
  std::string input_name = "input";       // how messages and the record name it;
                                          // "NAME.toml": a site file
  std::optional<std::int64_t> seed_time;  // as --seed T; empty: the clock
  int threads = 1;                        // as --threads (0: every core)
  bool full_sort = false;                 // as --full-sort
  std::string html, json, realizations;   // as --html/--json/--realizations: the names; empty: not written
  std::vector<double> targets;            // as --target R: risks whose exceedance the further outputs state
  std::optional<double> until_precise;    // as --until-precise TOL: more realizations until every table cell is within TOL
  std::int32_t max_realizations = 0;      // as --max-realizations M, with until_precise; 0: the default cap
  bool outputs_anywhere = false;          // as --outputs-anywhere: a site file's names may lead out of its folder
  std::string family;                     // as --family NAME: the family of the years; empty: the input's (a site file's [record] family), else empirical-tail
  std::string decision_statistic;         // as --decision-statistic K (p5 p25 p50 p75 p95 mean); empty: the site file's, else p95
  std::optional<double> scale;            // as --scale X: every peak multiplied by X before the run (a scenario)
  bool summary = false;
  std::string lanes;                      // as PEAKRISK_LANES=NAME: the finishing work's path (scalar, sse2, avx2, avx512); empty: the widest                   // as --summary: a card's console ends with the answer, as a site file's does
  // Told, on the calling thread, after each realization is drawn: how many
  // of how many.
  std::function<void(std::int32_t done, std::int32_t total)> progress;
  // Read before each realization: once true, the run ends as a run stopped
  // by SIGINT (status 130, no files).
  const std::atomic<bool>* stop = nullptr;
};

struct output_file {
  std::string name;
  std::string bytes;
};

struct run_result {
  int status = 0;                  // the exit status the program would give
  std::string console;             // what the program would print on standard output (batch mode)
  std::string diagnostics;         // what it would print on standard error
  std::vector<output_file> files;  // every output, under the name the input (or option) gives it; empty when status != 0
};
// clang-format on

}  // namespace peakrisk
