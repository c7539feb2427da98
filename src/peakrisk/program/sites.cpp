#include "peakrisk/program/sites.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "peakrisk/engine/plan.hpp"
#include "peakrisk/program/commit.hpp"
#include "peakrisk/program/places.hpp"
#include "peakrisk/program/program.hpp"
#include "peakrisk/writers/echo.hpp"

namespace peakrisk {

namespace {

// What the parent's handler reaches, as only process-wide state can be (a
// handler receives no argument): the run in progress and the signal that
// stops the program.
std::atomic<pid_t> running{0};
std::atomic<int> stopped_by{0};

void pass_on(int sig) {
  stopped_by.store(sig);
  const pid_t child = running.load();
  if (child > 0) kill(child, sig);
}

// The stopping signals the parent passes on to the run in progress: every
// one that is not ignored. One ignored when the program starts (SIGHUP
// under nohup, SIGINT for a background job) stays ignored, in the parent
// and in every child, as it would for a single run.
std::vector<int> passed_on() {
  std::vector<int> passed;
  for (const int sig : stopping_signals()) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 &&
        old.sa_handler == SIG_IGN)
      continue;
    passed.push_back(sig);
  }
  return passed;
}

void block(const std::vector<int>& signals, int how) {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : signals) sigaddset(&set, sig);
  sigprocmask(how, &set, nullptr);
}

// How a run that a signal ended ended: "stopped by SIGUSR1".
std::string ended_by(int sig) {
  if (const char* abbrev = sigabbrev_np(sig))
    return std::string("stopped by SIG") + abbrev;
  return "stopped by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
}

// The child: the run of one site file, its console set aside unless it is a
// check, its summary line into `summary`; what it returns ends the child's
// program. It stops, as stopped by SIGTERM, when the parent ends first.
outcome<int> run_child(const command_line& args, const std::vector<int>& passed,
                       pid_t parent, const char* site, int argc, char** argv,
                       int summary) {
  // The parent's handlers pass a stop on; the child's own stop its run, as
  // they would in a program of its own (they are installed over the
  // default actions only, so what is ignored stays so).
  for (const int sig : passed) std::signal(sig, SIG_DFL);
  install_output_guards();
  const bool term_ignored =
      std::find(passed.begin(), passed.end(), SIGTERM) == passed.end();
  prctl(PR_SET_PDEATHSIG, term_ignored ? SIGKILL : SIGTERM);
  // A parent that ended before the request was made is not there to tell.
  if (getppid() != parent) std::raise(term_ignored ? SIGKILL : SIGTERM);
  block(passed, SIG_UNBLOCK);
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

// The outputs of every site file of the command against each other's and
// against the site files themselves, before any runs: two runs must not
// write one file, nor a run over another's site file. A site file that
// cannot be read or planned is left to its own run, which says why.
step_result check_sites_together(const command_line& args) {
  struct written {
    const char* site;
    std::string label, path, leads;
  };
  std::vector<written> outputs;
  std::vector<std::pair<const char*, std::string>> inputs;
  for (const char* site : args.sites) {
    const outcome<input_file> input = read_input(site);
    if (!input) continue;
    inputs.emplace_back(site, leads_to(input->target));
    run_request request = args.run;
    request.input_text = input->text;
    request.input_name = site;
    const outcome<run_plan> plan = plan_run(request);
    if (!plan) continue;
    output_places places;
    const output_names placed = place_outputs(*plan, site, args.output_dir, &places);
    for (std::size_t k = 0; k < n_outputs; ++k)
      if (!placed[k].empty())
        outputs.push_back({site, output_label(*plan, k), placed[k],
                           leads_to(resolve_output(placed[k]))});
  }
  const std::string none = "; no site file of the command was run";
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const written& a = outputs[i];
    for (std::size_t j = 0; j < i; ++j) {
      const written& b = outputs[j];
      if (a.site != b.site && a.leads == b.leads)
        return failure{"the site files " + std::string(b.site) + " and " + a.site +
                       " would write one file, " + a.path + ": " + b.label + ", and " +
                       a.label + none};
    }
    for (const auto& [site, leads] : inputs)
      if (a.leads == leads && a.site != site)
        return failure{a.label + " leads to the site file " + site +
                       " of the same command" + none};
  }
  return std::nullopt;
}

}  // namespace

outcome<int> run_sites(const command_line& args, int argc, char** argv) {
  if (step_result f = check_sites_together(args)) return *f;
  const std::vector<int> passed = passed_on();
  struct sigaction action {};
  action.sa_handler = pass_on;
  sigemptyset(&action.sa_mask);
  for (const int sig : passed) sigaction(sig, &action, nullptr);
  const pid_t parent = getpid();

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
    block(passed, SIG_BLOCK);
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_ends[0]);
      return run_child(args, passed, parent, site, argc, argv, pipe_ends[1]);
    }
    close(pipe_ends[1]);
    if (child < 0) {
      block(passed, SIG_UNBLOCK);
      close(pipe_ends[0]);
      say(site_summary_line(site, std::string("not run: ") + std::strerror(errno)));
      status = 1;
      continue;
    }
    running.store(child);
    block(passed, SIG_UNBLOCK);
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
    // Ended as killed by the signal, as a single run is; the run in progress
    // has said what it left.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  return status;
}

}  // namespace peakrisk
