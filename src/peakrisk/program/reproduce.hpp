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
// every zone in use), nearest first; each candidate costs one nominal pass.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "peakrisk/model/acceptance.hpp"

namespace peakrisk {

struct report_record {
  std::tm start{};         // the starting time as written, local time
  std::string start_text;  // as written, without its line end
  std::int32_t seed = 0;   // the recorded generator state
};

// The record of the report at path, or a refusal in *error.
bool read_report_record(const std::string& path, report_record* record,
                        std::string* error);

struct seed_match {
  std::time_t seed_time = 0;  // the clock reading
  int offset_minutes = 0;     // the zone's offset from UTC that the report was read under
};

// The clock reading whose nominal pass, accepting the table values
// `accepted`, leaves the recorded seed; false when none within the search
// does.
bool find_seed_time(value_range accepted, const report_record& record, seed_match* match);

// "UTC+05:45" for 345 minutes.
std::string offset_text(int offset_minutes);

}  // namespace peakrisk
