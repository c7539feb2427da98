// What site files may touch, through the real executable: a site file's
// outputs stay in its folder unless the command line allows otherwise;
// several site files of one command that would write one file, or one of
// the others, are refused before any runs; and the signals of a command of
// several site files do what they do for one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/process.hpp"

namespace {

using namespace peakrisk_test;
using ::testing::HasSubstr;

// A site file of 20 peaks, its counts and the lines of its [outputs].
std::string site(const std::string& outputs, int realizations = 501,
                 int simulations = 11) {
  return "[record]\n"
         "peaks = [12.0, 15.5, 9.8, 20.1, 11.4, 13.3, 17.9, 8.6, 10.2, 14.7,\n"
         "         16.0, 12.8, 9.1, 18.4, 11.9, 13.6, 15.1, 10.7, 22.3, 12.2]\n"
         "[dose_response]\n"
         "intercept = -5.8\nintercept_se = 0.6\nslope = 2.1\nslope_se = 0.35\n"
         "correlation = -0.85\n"
         "[allowed]\nminimum = 1.0\nmaximum = 400.0\n"
         "[run]\nrealizations = " +
         std::to_string(realizations) + "\nsimulations = " + std::to_string(simulations) +
         "\nseed = 3\n[outputs]\n" + outputs;
}

// The names in a folder but the harness's files of the standard streams.
std::vector<std::string> entries(const std::string& path) {
  std::vector<std::string> names;
  for (const std::string& e : dir_entries(path))
    if (e.rfind(".std", 0) != 0) names.push_back(e);
  return names;
}

// A file in a folder of the directory that may not be there yet.
void put(const scratch_dir& dir, const std::string& name, const std::string& text) {
  std::filesystem::create_directories(
      std::filesystem::path(dir.file(name)).parent_path());
  dir.write(name, text);
}

// The message line of a fatal exit.
std::string message_of(const std::string& err) {
  const std::string banner = "Vorandel run-time error...\n";
  const std::size_t from = err.find(banner) + banner.size();
  return err.substr(from, err.find('\n', from) - from);
}

TEST(SiteFiles, OutputsOutsideTheirFolderAreRefusedUnlessAllowed) {
  scratch_dir dir;
  put(dir, "victim/important.txt", "kept");
  const std::string absolute = dir.file("victim/notes.txt");
  put(dir, "victim/notes.txt", "kept");
  const struct {
    std::string outputs;
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {"folder = \"../victim\"\nhtml = \"important.txt\"\n",
       {},
       "sent/a.toml:18:10: [outputs] folder \"../victim\" leads outside the site file's "
       "folder; --outputs-anywhere allows it"},
      {"json = \"" + absolute + "\"\n",
       {},
       "sent/a.toml:18:8: [outputs] json \"" + absolute +
           "\" leads outside the outputs' folder; --outputs-anywhere allows it"},
      {"realizations = \"../../victim/k.txt\"\n",
       {"--output-dir", "safe/out"},
       "sent/a.toml:18:16: [outputs] realizations \"../../victim/k.txt\" leads outside "
       "the outputs' folder; --outputs-anywhere allows it"},
  };
  for (const auto& c : cases) {
    put(dir, "sent/a.toml", site(c.outputs));
    std::vector<std::string> args = c.options;
    args.push_back("sent/a.toml");
    const run_result r = run_peakrisk(dir, args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(message_of(r.err), c.message);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"sent", "victim"}));
    EXPECT_EQ(entries(dir.file("sent")), std::vector<std::string>{"a.toml"});
    EXPECT_EQ(dir.read("victim/important.txt"), "kept");
    EXPECT_EQ(dir.read("victim/notes.txt"), "kept");
  }
  // Allowed: it writes there, and its echo says so.
  put(dir, "sent/a.toml", site("folder = \"../victim\"\nhtml = \"important.txt\"\n"));
  const run_result allowed = run_peakrisk(dir, {"--outputs-anywhere", "sent/a.toml"});
  ASSERT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_THAT(allowed.out, HasSubstr("\n      sent/../victim/important.txt\n"));
  EXPECT_THAT(dir.read("victim/important.txt"), HasSubstr("<html"));
}

TEST(SiteFiles, SeveralThatWouldWriteOneFileAreRefusedBeforeAnyRuns) {
  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{{"s1/x.toml", site("")}, {"s2/x.toml", site("")}},
       {"--output-dir", "out", "s1/x.toml", "s2/x.toml"},
       "the site files s1/x.toml and s2/x.toml would write one file, out/x.dr: "
       "s1/x.toml: "
       "[outputs] dose_risk (by default \"x.dr\"), and s2/x.toml: [outputs] dose_risk "
       "(by "
       "default \"x.dr\"); no site file of the command was run"},
      {{{"a.toml", site("realizations = \"b.toml\"\n")}, {"b.toml", site("")}},
       {"b.toml", "a.toml"},
       "a.toml:18:16: [outputs] realizations \"b.toml\" leads to the site file b.toml of "
       "the same command; no site file of the command was run"},
      {{{"a.toml", site("")}, {"b.toml", site("")}},
       {"--html", "r.html", "a.toml", "b.toml"},
       "the site files a.toml and b.toml would write one file, r.html: --html r.html, "
       "and "
       "--html r.html; no site file of the command was run"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    for (const auto& [name, text] : c.files) put(dir, name, text);
    const std::vector<std::string> before = entries(dir.path());
    const run_result r = run_peakrisk(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(message_of(r.err), c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(entries(dir.path()), before);
    EXPECT_EQ(dir.read(c.files.back().first), c.files.back().second);
  }
}

// Two site files long enough to be stopped while the first runs.
struct two_sites {
  scratch_dir dir;
  // The first long enough to be stopped (a stop ends it early); the first
  // of a run that a signal does not stop short enough to wait for.
  explicit two_sites(int simulations = 20000) {
    dir.write("s1.toml", site("", 4000, simulations));
    dir.write("s2.toml", site("", 501, 11));
  }
  bool running() const {
    for (const auto& name : dir_entries(dir.path()))
      if (name.find(".peakrisk-") != std::string::npos) return true;
    return false;
  }
  // Starts the command with the signals given ignored, as nohup or a shell's
  // background job leaves them; waits for its first run's temporary files.
  int start(std::vector<int> ignored = {}) {
    const int pid = fork();
    if (pid == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      for (const int sig : ignored) std::signal(sig, SIG_IGN);
      exec_peakrisk({"s1.toml", "s2.toml"}, -1, -1, -1);
    }
    for (int i = 0; i < 4000 && !running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(running());
    return pid;
  }
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    for (const std::string& e : entries(dir.path()))
      if (e != "s1.toml" && e != "s2.toml") names.push_back(e);
    return names;
  }
};

TEST(SiteFiles, AnIgnoredSignalStaysIgnoredInEveryRun) {
  for (const int sig : {SIGHUP, SIGINT}) {
    two_sites s(1000);
    const int pid = s.start({sig});
    kill(pid, sig);
    const int status = wait_for_exit(pid);
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(sig);
    EXPECT_EQ(WEXITSTATUS(status), 0) << s.dir.read(".stderr");
    EXPECT_EQ(s.outputs().size(), 12u) << strsignal(sig);
  }
}

TEST(SiteFiles, EveryStopReachesTheRunInProgressAndNothingIsWrittenAfter) {
  for (const int sig : {SIGUSR1, SIGTERM}) {
    two_sites s;
    const int pid = s.start();
    kill(pid, sig);
    const int status = wait_for_exit(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(s.dir.read(".stdout"),
              "s1.toml: stopped by SIG" + std::string(sigabbrev_np(sig)) + "\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(s.outputs(), std::vector<std::string>{}) << strsignal(sig);
  }
  // Killed, the command cannot tell its run: the run stops on its own.
  two_sites s;
  const int pid = s.start();
  kill(pid, SIGKILL);
  wait_for_exit(pid);
  for (int i = 0; i < 1000 && s.running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(s.outputs(), std::vector<std::string>{});
  EXPECT_THAT(s.dir.read(".stderr"),
              HasSubstr("peakrisk: stopped by SIGTERM; no output file was changed"));
}

}  // namespace

namespace {

// The folders a run makes for its outputs go again when it is stopped or
// fails before its commit, as its temporary files do; a folder that was
// there stays.
TEST(SiteFiles, AStoppedRunRemovesTheFoldersItMade) {
  scratch_dir dir;
  dir.write("a.toml", site("folder = \"made/deeper\"\n", 4000, 20000));
  const int pid = start_peakrisk(dir, {"a.toml"});
  auto running = [&] {
    if (!dir.exists("made/deeper")) return false;
    for (const auto& name : dir_entries(dir.file("made/deeper")))
      if (name.find(".peakrisk-") != std::string::npos) return true;
    return false;
  };
  for (int i = 0; i < 4000 && !running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(running());
  kill(pid, SIGINT);
  const int status = wait_for_exit(pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"a.toml"});

  // A failure as the outputs are claimed: an output that is a folder.
  put(dir, "kept/b.html/x", "");
  dir.write("b.toml", site("folder = \"kept/new\"\nhtml = \"../b.html\"\n"));
  const run_result r = run_peakrisk(dir, {"--outputs-anywhere", "b.toml"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Is a directory"));
  EXPECT_EQ(entries(dir.file("kept")), std::vector<std::string>{"b.html"});
}

}  // namespace
