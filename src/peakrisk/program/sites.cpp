#include "peakrisk/program/sites.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "peakrisk/program/commit.hpp"
#include "peakrisk/program/program.hpp"
#include "peakrisk/writers/echo.hpp"

namespace peakrisk {

namespace {

// What the signal handlers reach, as only process-wide state can be: the
// run in progress and the signal that stops the program.
std::atomic<pid_t> running{0};
std::atomic<int> stopped_by{0};

void pass_on(int sig) {
  stopped_by.store(sig);
  const pid_t child = running.load();
  if (child > 0) kill(child, sig);
}

const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

void block_stop_signals(int how) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : stop_signals) sigaddset(&set, sig);
  sigprocmask(how, &set, nullptr);
}

// How a run that a signal ended ended.
std::string ended_by(int sig) {
  switch (sig) {
    case SIGINT:
      return "stopped by SIGINT";
    case SIGTERM:
      return "stopped by SIGTERM";
    case SIGHUP:
      return "stopped by SIGHUP";
    default:
      return "failed: ended by signal " + std::to_string(sig) + " (" + strsignal(sig) +
             ")";
  }
}

// The child: the run of one site file, its console set aside unless it is a
// check, its summary line into `summary`; what it returns ends the child's
// program.
outcome<int> run_child(const command_line& args, const char* site, int argc, char** argv,
                       int summary) {
  // The parent's handlers pass a stop on; the child's own stop its run, as
  // they would in a program of its own (they are installed over the
  // default actions only).
  for (int sig : stop_signals) std::signal(sig, SIG_DFL);
  install_output_guards();
  block_stop_signals(SIG_UNBLOCK);
  if (!args.check) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
  }
  command_line one = args;
  one.sites = {site};
  one.input_name = site;
  return run_input(one, argc, argv, summary);
}

std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

outcome<int> run_sites(const command_line& args, int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = pass_on;
  sigemptyset(&action.sa_mask);
  for (int sig : stop_signals) sigaction(sig, &action, nullptr);

  int status = 0;
  for (const char* site : args.sites) {
    if (stopped_by.load() != 0) break;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
      say(site_summary_line(site, std::string("not run: ") + std::strerror(errno)));
      status = 1;
      continue;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Until the child has its own handlers and the parent knows the child,
    // a stop waits.
    block_stop_signals(SIG_BLOCK);
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_ends[0]);
      return run_child(args, site, argc, argv, pipe_ends[1]);
    }
    close(pipe_ends[1]);
    if (child < 0) {
      block_stop_signals(SIG_UNBLOCK);
      close(pipe_ends[0]);
      say(site_summary_line(site, std::string("not run: ") + std::strerror(errno)));
      status = 1;
      continue;
    }
    running.store(child);
    block_stop_signals(SIG_UNBLOCK);
    const std::string summary = read_all(pipe_ends[0]);
    close(pipe_ends[0]);
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    running.store(0);
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) {
      if (!summary.empty()) say(summary);
      continue;
    }
    status = 1;
    if (WIFEXITED(wait_status))
      say(site_summary_line(site, "failed, status " +
                                      std::to_string(WEXITSTATUS(wait_status)) +
                                      " (the message is on standard error)"));
    else
      say(site_summary_line(site, ended_by(WTERMSIG(wait_status))));
  }
  if (const int sig = stopped_by.load()) {
    // Ended as killed by the signal, as a single run is.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  return status;
}

}  // namespace peakrisk
