/*
 * Cuts from a run's outputs the parts that change between runs, so that the rest can be compared
 * as text. times_aside chooses the cut by the file's name, while without_time_lines stands apart
 * for text with a report somewhere inside. A report or page without its marker becomes empty and
 * so differs from a good one.
 */
#include "support/times_aside.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace peakrisk_test {

std::string from_seed_line(const std::string& report) {
  const std::size_t at = report.find(" Random Number Seed");
  return at == std::string::npos ? std::string() : report.substr(at);
}

std::string without_time_lines(const std::string& text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    // Without a final newline find gives npos, and min brings it back: in "ab\ncd" the lines end
    // at 3 and 5.
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    const std::string line = text.substr(at, end - at);
    if (!line.starts_with(" Starting Time:") && !line.starts_with(" Finishing Time:") &&
        !line.starts_with(" Computation Time"))
      kept += line;
    at = end;
  }
  return kept;
}

std::string without_session(const std::string& json_text) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(json_text);
  doc.erase("session");
  return doc.dump(1);
}

std::string html_without_session(const std::string& html) {
  const std::size_t a = html.find("<!-- session -->");
  const std::size_t b = html.find("<!-- /session -->");
  if (a == std::string::npos || b == std::string::npos) return "";
  // The closing comment stays, the opening one goes.
  return html.substr(0, a) + html.substr(b);
}

std::string times_aside(const std::string& name, const std::string& bytes) {
  if (name.ends_with(".rpt") || name == "report.txt") return from_seed_line(bytes);
  if (name.ends_with(".json")) return without_session(bytes);
  if (name.ends_with(".html")) return html_without_session(bytes);
  return bytes;
}

}  // namespace peakrisk_test
