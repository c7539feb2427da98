// What a run shows while it goes: the console's progress lines as they are
// made, also into a file, and a progress bar on standard error where that
// is a terminal (a pseudo-terminal here), removed before anything else is
// written there and gone with --quiet.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "peakrisk/writers/echo.hpp"
#include "support/fixture.hpp"
#include "support/previous_run.hpp"
#include "support/process.hpp"

namespace {

using namespace peakrisk_test;
using ::testing::HasSubstr;

TEST(Progress, TheConsoleReachesAFileAsTheRunGoes) {
  auto items = long_items();
  items[5] = "40000";  // a quarter of a second to the first progress line
  previous_run prev(items);
  const int pid = start_peakrisk(prev.dir, {"--seed", "3", "in.txt", "1"});
  std::string out;
  for (int i = 0; i < 4000 && out.find("  250    0.1250\n") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    out = prev.dir.read(".stdout");
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the run is still going";
  EXPECT_THAT(out, ::testing::StartsWith("\n Program in Batch Mode\n"));
  EXPECT_THAT(out, HasSubstr("  250    0.1250\n"));
  kill(pid, SIGTERM);
  wait_for_exit(pid);
}

struct terminal_run {
  int status = -1;
  std::string terminal;  // what reached the terminal
};

// Runs peakrisk in the directory with the chosen streams on a new
// pseudo-terminal (its output unprocessed, so that the bytes are the
// program's), the others into .stdout and .stderr.
terminal_run run_on_terminal(const scratch_dir& dir, const std::vector<std::string>& args,
                             bool out_on_terminal, bool err_on_terminal,
                             bool in_background = false) {
  terminal_run result;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return result;
  const std::string slave_name = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    termios mode{};
    tcgetattr(slave, &mode);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &mode);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    // In the background: a process group of its own, not the terminal's.
    if (in_background) {
      const pid_t job = fork();
      if (job != 0) {
        const int status = wait_for_exit(job);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
      }
      setpgid(0, 0);
    }
    exec_peakrisk(args, -1, out_on_terminal ? slave : -1, err_on_terminal ? slave : -1);
  }
  // Read until the terminal's last writer is gone; a generous limit that
  // only a hang reaches.
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 120000) <= 0) break;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    result.terminal.append(buf, static_cast<std::size_t>(n));
  }
  close(master);
  const int status = wait_for_exit(pid);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A drawing of the bar, or its removal: from a carriage return to the end of
// the line.
const std::regex bar_piece("\r[^\r\n]*\x1b\\[K");
const std::regex drawn_bar(
    "\rrealizations +[0-9]+/501 \\[[#.]+\\] [0-9]+ %, [0-9]+ (s|min [0-9]+ s) "
    "left\x1b\\[K");

std::string without_bar(const std::string& text) {
  return std::regex_replace(text, bar_piece, "");
}

// Every drawing is followed by another or by its removal, never by text.
void expect_removed_before_anything_else(const std::string& text, const char* what) {
  for (auto m = std::sregex_iterator(text.begin(), text.end(), bar_piece);
       m != std::sregex_iterator(); ++m) {
    if (m->str() == "\r\x1b[K") continue;
    const std::size_t after = static_cast<std::size_t>(m->position() + m->length());
    ASSERT_LT(after, text.size()) << what;
    EXPECT_EQ(text[after], '\r') << what << " at " << after;
  }
}

TEST(Progress, ABarWhereStandardErrorIsATerminalUnlessQuiet) {
  // A run of about a second, long enough for the bar to show (its first
  // drawing waits 300 ms) with the finishing work on its widest lanes too
  // (a fifteenth of the work under the sanitizers, which are far slower).
  auto items = fixture_items();
#if defined(__SANITIZE_ADDRESS__)
  items[5] = "40000";
#else
  items[5] = "600000";
#endif
  scratch_dir dir;
  dir.write("in.txt", input_text(items));
  const std::vector<std::string> args = {"--seed", "3", "--threads", "2", "in.txt", "1"};
  const run_result plain = run_peakrisk(dir, args);
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(plain.err, "");

  const struct {
    const char* what;
    bool out_on_terminal, err_on_terminal, quiet, in_background, bar;
  } cases[] = {
      {"console and bar on one terminal", true, true, false, false, true},
      {"the bar alone on the terminal", false, true, false, false, true},
      {"standard error into a file", true, false, false, false, false},
      {"--quiet", true, true, true, false, false},
      {"in the background of its terminal", false, true, false, true, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> given = args;
    if (c.quiet) given.insert(given.begin(), "--quiet");
    const terminal_run r = run_on_terminal(dir, given, c.out_on_terminal,
                                           c.err_on_terminal, c.in_background);
    EXPECT_EQ(r.status, 0) << c.what;
    const std::string console = c.out_on_terminal ? plain.out : "";
    if (!c.out_on_terminal) {
      EXPECT_EQ(dir.read(".stdout"), plain.out) << c.what;
    }
    if (!c.err_on_terminal) {
      EXPECT_EQ(dir.read(".stderr"), "") << c.what;
    }
    if (!c.bar) {
      EXPECT_EQ(r.terminal, console) << c.what;
      continue;
    }
    EXPECT_TRUE(std::regex_search(r.terminal, drawn_bar)) << c.what << r.terminal;
    EXPECT_EQ(without_bar(r.terminal), console) << c.what;
    expect_removed_before_anything_else(r.terminal, c.what);
    // Gone before the closing lines.
    EXPECT_THAT(
        r.terminal,
        ::testing::EndsWith(c.out_on_terminal ? std::string(peakrisk::completion_lines)
                                              : "\r\x1b[K"))
        << c.what;
  }
}

}  // namespace

namespace {

// A site file's console on a terminal, as a person reads it: the bar gone,
// the closing lines, then the answer, no line wider than the terminal's 80
// columns.
TEST(Progress, ASiteFilesAnswerReadsOnItsTerminal) {
  scratch_dir dir;
  dir.write("in.txt", input_text(fixture_items()));
  const run_result converted = run_peakrisk(dir, {"--to-site", "in.txt"});
  ASSERT_EQ(converted.status, 0);
  std::string site = converted.out;
  site.replace(site.find("realizations = 501"), 18, "realizations = 2000");
  site.replace(site.find("simulations = 11"), 16,
               "simulations = 5000\ntargets = [1e-3, 0.02]");
  dir.write("site.toml", site);
  const terminal_run r =
      run_on_terminal(dir, {"--seed", "3", "--threads", "2", "site.toml"}, true, true);
  ASSERT_EQ(r.status, 0) << r.terminal;
  const std::string seen = without_bar(r.terminal);
  const std::size_t done = seen.find(peakrisk::completion_lines);
  ASSERT_NE(done, std::string::npos) << seen;
  const std::string answer =
      seen.substr(done + std::string(peakrisk::completion_lines).size());
  EXPECT_THAT(answer,
              ::testing::StartsWith(
                  " The 95th-percentile yearly risk, from the 2000 realizations run"));
  EXPECT_THAT(answer, HasSubstr("above the target 1e-3"));
  EXPECT_THAT(answer, HasSubstr("above the target 2e-2"));
  EXPECT_THAT(answer, HasSubstr("\n   dose-risk file     dose.txt\n"));
  std::size_t from = 0;
  for (std::size_t end; (end = answer.find('\n', from)) != std::string::npos;
       from = end + 1)
    EXPECT_LE(end - from, 80u) << answer.substr(from, end - from);
}

}  // namespace
