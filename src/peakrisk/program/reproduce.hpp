// Repeating an earlier run from its report.
//
// A run's results follow from its input and the clock reading that seeded
// its generator. The report does not hold that reading, but it holds the
// generator state after the nominal pass (its "Random Number Seed") and its
// starting time, in local time without a zone. The clock is read for the seed
// just before the nominal pass and the starting time just after it, so the
// reading is the starting second or a little before. find_seed_time tries the
// seconds up to an hour before the starting time, read under every time-zone
// offset from UTC-12:00 to UTC+14:00 in steps of a quarter hour (which covers
// every zone in use), nearest first.
//
// The search does not replay every candidate's nominal pass. Each draw steps
// the state word once, s <- 16807 s mod (2^31 - 1), so a pass of D draws from
// the word S after seeding ends at R = 16807^D S: walking back from the
// report's R, the D states the pass inserted into the shuffle table are the
// last D before R. The pass ends at its 1000th accepted value, and the values
// it hands out are those of the table it starts from and the states it
// inserts, less the 32 it leaves in the table; so the states within the last
// D before R hold 1000 - a to 1032 - a accepted values, a being those of the
// starting table. That confines D to a window of about 32/p draws (p the
// accepted fraction), found once by the walk. Each candidate's S is then
// looked up among the window's states (baby steps of a table, giant steps of
// a multiplication), on every core; only a candidate found there has its
// pass replayed, which confirms it.
//
// When no clock value repeats the report, the --seed values that people give
// are tried the same way: 0 to 999999 and the dates from 1900-01-01 to
// 2099-12-31 written as YYYYMMDD, unless that would take too long. The state
// after a pass tells less about the seed the narrower the interval: its last
// accepted value, and the draws it stayed in the table. Among a million
// values several may then end at one state, and none of them is taken.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "peakrisk/engine/course.hpp"
#include "peakrisk/model/acceptance.hpp"
#include "peakrisk/run/failure.hpp"

namespace peakrisk {

// More than any report the program writes (its record of 36 peaks at their
// longest included): a longer file is not one.
inline constexpr std::size_t max_report_bytes = 1 << 16;

struct report_record {
  std::tm start{};         // the starting time as written, local time
  std::string start_text;  // as written, without its line end
  std::int32_t seed = 0;   // the recorded generator state
  // The lines from the seed line on, without line ends and trailing blanks:
  // what a repetition must write again.
  std::vector<std::string> from_seed;
};

// The record of the report at path, or a refusal in *error: a directory, a
// file longer than max_report_bytes, or one without the two lines. Lines may
// end in CR LF and carry trailing blanks.
bool read_report_record(const std::string& path, report_record* record,
                        std::string* error);

// The lines of a report's text from its seed line on, as read_report_record
// keeps them.
std::vector<std::string> lines_from_seed(const std::string& report_text);

// What the search reports as it goes, on the calling thread: the phase
// ("walking back", "candidates", "replays") and how far it is.
using search_progress =
    std::function<void(const char* phase, std::int64_t done, std::int64_t total)>;

struct search_hooks {
  search_progress progress;
  // The one line that says, before the work, what the search will cost.
  std::function<void(const std::string& line)> cost;
  std::int32_t threads = 1;  // at least 1
};

struct seed_match {
  std::time_t seed_time = 0;  // the clock reading, or the --seed value
  bool by_clock = true;       // false: a --seed value, not a clock reading
  int offset_minutes = 0;     // the zone the report was read under (by_clock)
};

struct search_result {
  std::optional<seed_match> match;
  // When nothing matched: what was tried besides the clock values, as it
  // continues "... gives its random number seed N with this input"
  // (", nor any --seed from ..." or why it was not tried).
  std::string tried;
  // The --seed values that each leave the seed, when more than one does:
  // the report cannot tell which of them seeded its run.
  std::vector<std::time_t> several;
};

// The clock reading (or else the --seed value) whose nominal pass, accepting
// the table values `accepted`, leaves the recorded seed; a failure when the
// interval accepts too few values for a search (a nominal pass longer than
// a period of the generator).
outcome<search_result> find_seed_time(value_range accepted, const report_record& record,
                                      const search_hooks& hooks);

// The seed of a run that repeats the report named report_name, and the
// console's line that says where it came from in *said ("\n Seed from report
// R: clock value T (...)\n"): the report held against the set-up's own
// lines first, then find_seed_time, each outcome in the words of a
// message. The choice names the report's seed, which the run must leave.
outcome<seed_choice> seed_from_report(const std::string& report_name,
                                      const report_record& record, const run_setup& setup,
                                      value_range accepted, const search_hooks& hooks,
                                      std::string* said);

// The failure of a run from the report whose own report (its bytes) does
// not read as the archived one from the seed line on.
step_result check_repeated(const std::string& report_name, const report_record& record,
                           const std::string& report_bytes);

// Where text differs from the archived report, trailing blanks and CR
// aside: as a whole report from its seed line on (whole), or as the lines
// that follow the seed line (report_setup_text: another input differs
// there). Empty when it does not.
std::string report_difference(const report_record& archived, const std::string& text,
                              bool whole);

// "UTC+05:45" for 345 minutes.
std::string offset_text(int offset_minutes);

}  // namespace peakrisk
