#include "support/times_aside.hpp"

#include <nlohmann/json.hpp>

namespace peakrisk_test {

std::string from_seed_line(const std::string& report) {
  const std::size_t at = report.find(" Random Number Seed");
  return at == std::string::npos ? std::string() : report.substr(at);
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
  return html.substr(0, a) + html.substr(b);
}

}  // namespace peakrisk_test
