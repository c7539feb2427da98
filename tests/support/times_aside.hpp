// The outputs of a run without what differs between two runs of one seed:
// the times and the command line.
#pragma once

#include <string>

namespace peakrisk_test {

// The report from its seed line on: the lines above hold the times.
std::string from_seed_line(const std::string& report);

// The text without the report's lines of times (the starting, finishing
// and computation times), wherever a report stands in it.
std::string without_time_lines(const std::string& text);

// The JSON results without their session member.
std::string without_session(const std::string& json_text);

// The HTML page without the part between its session comments ("" when
// they are missing).
std::string html_without_session(const std::string& html);

// An output by its name as two runs of one seed must agree on it: a
// report from its seed line, the JSON without its session, the HTML
// without its session's part, any other file whole.
std::string times_aside(const std::string& name, const std::string& bytes);

}  // namespace peakrisk_test
