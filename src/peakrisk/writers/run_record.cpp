/*
 * Formats a run's command line, times and duration for the outputs.
 */
#include "peakrisk/writers/run_record.hpp"

namespace peakrisk {

namespace {

// A quote inside the word closes the quoting, is escaped and reopens it: it's becomes 'it'\''s'.
// An empty word becomes '', so that it still counts as an argument.
std::string shell_word(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyz"
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-+=.,/:@%") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string command_text(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + shell_word(w);
  return text;
}

std::string local_time_text(std::time_t t, const char* format) {
  std::tm local{};
  char buf[128];
  // strftime returns 0 when the text does not fit, and the contents of buf are then unspecified.
  if (localtime_r(&t, &local) == nullptr ||
      std::strftime(buf, sizeof buf, format, &local) == 0)
    return "";
  return buf;
}

std::string local_time_text(std::time_t t) {
  const std::string text = local_time_text(t, "%Y-%m-%d %H:%M:%S %z");
  return text.empty() ? "(unknown time)" : text;
}

double run_seconds(const run_record& record) {
  return std::difftime(record.finish_time, record.start_time);
}

}  // namespace peakrisk
