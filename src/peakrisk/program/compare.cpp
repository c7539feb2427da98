/*
 * Reads every results file named for the comparison, then writes the page, the JSON or both from
 * the same list of runs. Inputs are parsed and output names checked for clashes before the output
 * set is opened. The outputs share one set and one commit, so a failure on the way returns before
 * that commit.
 */
#include "peakrisk/program/compare.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "peakrisk/input/results.hpp"
#include "peakrisk/program/commit.hpp"
#include "peakrisk/program/places.hpp"
#include "peakrisk/run/statistics.hpp"
#include "peakrisk/writers/comparison.hpp"

namespace peakrisk {

namespace {

// Far more than the results of any run: their size does not grow with the
// count of realizations.
constexpr std::size_t max_results_bytes = std::size_t{1} << 26;

outcome<std::string> read_results_file(const char* name) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0)
    return failure{"--compare: cannot read " + std::string(name) + ": " +
                   std::strerror(errno)};
  struct stat st;
  // Opening a directory for reading succeeds on POSIX, so it has to be refused here by its type;
  // read would fail and leave an empty text.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return failure{"--compare: " + std::string(name) + " is a directory"};
  }
  std::string text;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // Tested after the append, so the text can pass the limit by at most one buffer before the
    // refusal; exactly 67108864 bytes are still accepted.
    if (text.size() > max_results_bytes) {
      close(fd);
      return failure{"--compare: " + std::string(name) +
                     " is larger than the JSON results of any run"};
    }
  }
  close(fd);
  return text;
}

}  // namespace

outcome<int> run_comparison(const command_line& args) {
  std::vector<compared_run> runs;
  std::vector<std::string> inputs;
  for (const char* name : args.compared) {
    const outcome<std::string> text = read_results_file(name);
    if (!text) return text.error();
    outcome<compared_run> run = read_results(*text, name);
    if (!run) return run.error();
    runs.push_back(std::move(*run));
    // Kept in step with args.compared: inputs[i] is the identity of args.compared[i], which the
    // clash message below relies on.
    inputs.push_back(leads_to(resolve_output(name)));
  }
  std::optional<statistic> k;
  if (!args.run.decision_statistic.empty())
    k = statistic_of_key(args.run.decision_statistic);

  const struct {
    const std::string& name;
    const char* option;
    const char* what;
  } outputs[] = {{args.run.html, "--html", "comparison page"},
                 {args.run.json, "--json", "comparison JSON"}};
  std::vector<std::string> written;
  // Clashes are judged by what names lead to, not by spelling, and for both outputs before either
  // is opened.
  for (const auto& o : outputs) {
    if (o.name.empty()) continue;
    const std::string leads = leads_to(resolve_output(o.name));
    for (std::size_t i = 0; i < inputs.size(); ++i)
      if (leads == inputs[i])
        return failure{std::string(o.option) + " " + o.name + " names the results " +
                       args.compared[i] + ", which --compare reads"};
    for (const std::string& w : written)
      if (leads == w) return failure{"--html and --json name the same file " + o.name};
    written.push_back(leads);
  }
  announce_unchanged_outputs();
  output_set set;
  for (const auto& o : outputs) {
    if (o.name.empty()) continue;
    const outcome<std::size_t> at = open_output(set, o.name, o.what, o.option);
    if (!at) return at.error();
    // The option is a C string, so one side is made a std::string to compare characters instead of
    // addresses.
    const std::string bytes = o.option == std::string("--html")
                                  ? comparison_html(runs, k)
                                  : comparison_json(runs, k);
    if (step_result f = write_output(set, *at, bytes)) return *f;
  }
  // The summary line follows the commit, so it names only outputs that are in place.
  if (step_result f = commit_outputs(set)) return *f;
  std::printf("Compared %zu run%s:", runs.size(), runs.size() == 1 ? "" : "s");
  for (const auto& o : outputs)
    if (!o.name.empty()) std::printf(" %s %s", o.what, o.name.c_str());
  std::printf("\n");
  return 0;
}

}  // namespace peakrisk
