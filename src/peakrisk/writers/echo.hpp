// The console's texts: the mode line, the echo of the set-up in its three
// blocks, the pauses' prompts, the progress lines and the closing lines.
// Each is the exact bytes the program prints; the caller decides when.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/setup.hpp"

namespace peakrisk {

// "\n Program in Batch Mode\n" or "\n Non-batch Mode\n".
std::string mode_line(bool batch);

// Title, output files, counts and the heading of the dose-response
// parameters; the names are those of the dose-risk, percentile and report
// files, and of any further outputs, a line each. The title and the names
// are shown escaped (run/text.hpp): a control byte in them reaches the
// terminal as \xNN.
std::string echo_block_a(const std::string& title, const std::vector<std::string>& names,
                         std::int32_t n_outer, std::int32_t n_inner);

// Slope, intercept and rho.
std::string echo_block_b(const run_setup& setup);

// The sorted record, its mean and variance, the allowed interval.
std::string echo_block_c(const run_setup& setup);

// The rows of the sorted record, three peaks a row running across: row r
// shows positions 3r-2, 3r-1 and 3r, each " %4ld %8.3lf" after the row's
// line break, the second and third five blanks further on. For 36 peaks
// twelve full rows; the last row of other counts holds what is left.
void append_peak_table(std::string& text, const peak_record& record);

// The pauses of interactive mode, as the console shows their prompts
// ("\n %s " with the prompt).
inline constexpr const char* first_pause = "\nReturn to Continue:";
inline constexpr const char* second_pause = "\nReturn to continue ...";

// "\n %s " with the text: a console message or a pause's prompt.
std::string console_message(const char* text);

// The progress line after realization j, every progress_every realizations:
// "%5ld %9.4lf\n" with j and j / n_outer.
inline constexpr std::int32_t progress_every = 250;
std::string progress_line(std::int32_t j, std::int32_t n_outer);

inline constexpr const char* sorting_line = "\n Sorting ...";
inline constexpr const char* printing_report = "Printing Report";
inline constexpr const char* completion_lines = "\n Successful Completion\n\n";

// What a check of a site file shows after the echo, before its last line:
// the memory the run needs against the limit, the units, the targets, the
// realizations (with a precision, how far they may go) and the seed.
struct check_facts {
  std::uint64_t bytes = 0;        // the memory the run needs
  std::uint64_t limit_bytes = 0;  // the limit (0: none known) and what sets it
  std::string limit_what;
  std::string units;
  std::vector<double> targets;
  std::int32_t first = 0;            // the realizations it begins with
  std::optional<double> precision;   // with --until-precise or "until precise"
  std::int32_t cap = 0;              // then at most this many
  std::optional<std::int64_t> seed;  // none: the clock
  std::string seed_by;               // "--seed", "[run] seed"
};
std::string check_lines(const check_facts& facts);

// The heading of a check in place of the mode line, and its end, which
// simulates nothing:
// "\n Check of NAME: the set-up can run; nothing was simulated\n\n".
inline constexpr const char* check_heading =
    "\n Check of the set-up: nothing is simulated or written\n";
std::string check_line(const std::string& name);

// The line of one site file in a run of several: "NAME: done: " and the
// 95th-percentile risk's summary when it ran, else "NAME: " and what
// happened (as "failed, status 1; the message is on standard error").
std::string site_summary_line(const std::string& name, const spread& headline);
std::string site_summary_line(const std::string& name, const std::string& outcome);

// What the console says of a finished run after its closing lines: the
// decision statistic's median and central 95 % over the realizations run
// (their count), a line for each target, a scenario's scale when it is not
// 1, and every output with the path where it went. Lines are wrapped at 78
// columns, their continuations indented; names are shown escaped.
struct console_answer {
  decision_answer answer;  // run/decision.hpp's answer_of
  double scale = 1.0;
  std::vector<std::pair<std::string, std::string>> outputs;  // what ("HTML report"), path
};
std::string answer_lines(const console_answer& a);

}  // namespace peakrisk
