// What the outputs record of a run besides its set-up and its results: how
// it was named and started, how to repeat it, and when it ran. The times
// are stamped by whoever runs it (the writers read no clock).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peakrisk/run/loop.hpp"
#include "peakrisk/run/statistics.hpp"

namespace peakrisk {

struct run_record {
  std::string input_name;      // how the record names the input
  std::string dose_risk_name;  // the three files' names, as the input gives them
  std::string percentile_name;
  std::string report_name;
  std::int64_t seed_time = 0;  // the clock reading (or --seed's T) that seeded it
  // "clock", "--seed", "--seed-from-report" or "[run] seed"
  const char* seed_source = "clock";
  std::int32_t recorded_seed = 0;         // the generator state after the nominal pass
  std::time_t start_time = 0;             // the nested loop began
  std::time_t finish_time = 0;            // the loop and its sort were done
  std::vector<std::string> command_line;  // program name first
  std::string repeat_command;             // repeats the run exactly
  // The further outputs written: their key ("html", "json", "realizations")
  // and name.
  std::vector<std::pair<std::string, std::string>> further;
  // A run that chose its number of realizations by their precision.
  using precision_run = peakrisk::precision_run;
  std::optional<precision_run> until_precise;
  // The statistic of the years that the decision panel, the JSON results'
  // decision and the console's answer state.
  statistic decision = statistic::p95;
  // Every peak was multiplied by this before the run (a scenario: "what if
  // the peaks fall by 20 %" is 0.8); the set-up holds the peaks so scaled.
  double scale = 1.0;
  // A site file's own (none for a card): its text, the units of its
  // concentrations, its peaks in its order and their years (none when it
  // gives none).
  bool site = false;
  std::string site_text;
  std::string units;
  std::vector<double> peaks_in_order;
  std::vector<std::int32_t> years;
};

// The words joined into one command line, each word that a shell would
// split or expand quoted in single quotes.
std::string command_text(const std::vector<std::string>& words);

// t in local time by the strftime format; "" when it cannot be converted.
std::string local_time_text(std::time_t t, const char* format);

// t in local time as "YYYY-MM-DD hh:mm:ss +hhmm", or "(unknown time)".
std::string local_time_text(std::time_t t);

// The seconds from the start of the nested loop to its end.
double run_seconds(const run_record& record);

}  // namespace peakrisk
