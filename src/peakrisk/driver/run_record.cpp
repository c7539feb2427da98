/*
 * Turns the facts of a run into text: a command line that can be pasted back into a shell, and
 * times in local form. Each word is quoted on its own before joining, so the spaces between words
 * are the only unquoted ones.
 */
#include "peakrisk/driver/run_record.hpp"

namespace peakrisk {

namespace {

std::string shell_word(const std::string& word) {
  // Works from a list of accepted characters, so anything else, including a space, * or ~, leads
  // to quoting. An empty word is quoted too, or it would vanish from the command.
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyz"
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-+=.,/:@%") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // reopens them: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string command_text(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + shell_word(w);
  return text;
}

std::string repeat_command(const run_state_t& state, const run_invocation& invocation) {
  std::vector<std::string> words = {
      "peakrisk", "--seed", std::to_string(static_cast<long long>(state.seed_time))};
  const std::pair<const char*, const further_output*> outputs[] = {
      {"--html", &state.html},
      {"--json", &state.json},
      {"--realizations", &state.realizations}};
  for (const auto& [option, out] : outputs) {
    if (out->name.empty()) continue;
    words.push_back(option);
    words.push_back(out->name);
  }
  // Without the separator, an input name such as --data would read as an option.
  if (invocation.input_name.starts_with("--")) words.push_back("--");
  words.push_back(invocation.input_name);
  words.push_back(invocation.batch_text);
  return command_text(words);
}

std::string local_time_text(std::time_t t, const char* format) {
  std::tm local{};
  char buf[128];
  // strftime returns 0 when the text does not fit in buf, whose contents are then unspecified, so
  // buf is not used.
  if (localtime_r(&t, &local) == nullptr ||
      std::strftime(buf, sizeof buf, format, &local) == 0)
    return "";
  return buf;
}

std::string local_time_text(std::time_t t) {
  const std::string text = local_time_text(t, "%Y-%m-%d %H:%M:%S %z");
  return text.empty() ? "(unknown time)" : text;
}

// Meaningful only once write_report has set finish_time, which is 0 until then.
double run_seconds(const run_state_t& state) {
  return std::difftime(state.finish_time, state.start_time);
}

}  // namespace peakrisk
