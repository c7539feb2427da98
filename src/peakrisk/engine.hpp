// One run of peakrisk in-process: the text of an input file in, the bytes
// of every output, of the console and of the diagnostics out.
//
// run() never ends the process, never reads the keyboard, touches no file
// and no signal, and is re-entrant: calls on several threads at once, with
// different inputs, give exactly the bytes that as many separate program
// runs give (the times the outputs record aside). It runs in batch mode.
//
// The input is a card, or a site file (input/site.hpp) when input_name ends
// in ".toml": then every output is written, each under the name its
// [outputs] table gives or the default (input_name's stem with the output's
// extension), as the file gives it; the outputs' folder is the program's
// business and means nothing here. The options' names below override the
// file's.
//
// Every field is checked as the command line checks its option (the plan,
// engine/plan.hpp): a bad request gives the program's status for it (1)
// and its message, naming the option and what it may be, and the run does
// not start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace peakrisk {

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

run_result run(const run_request& request);

}  // namespace peakrisk
