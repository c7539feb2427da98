/*
 * Runs the program inside a temporary directory and collects what it wrote. One path goes through
 * the shell and waits for the end, the other forks, returns the process id at once and leaves the
 * waiting to wait_for_exit. Both send output to .stdout and .stderr in that directory, so a second
 * run there overwrites the first. The executable is started after the change of directory, so its
 * path has to be absolute.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace peakrisk_test {

namespace fs = std::filesystem;

scratch_dir::scratch_dir() {
  // mkdtemp writes the chosen name over the X's, so it needs a string it may modify.
  std::string pattern = (fs::temp_directory_path() / "peakrisk-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

scratch_dir::~scratch_dir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void scratch_dir::write(const std::string& name, const std::string& text) const {
  std::ofstream(file(name), std::ios::binary) << text;
}

std::string scratch_dir::read(const std::string& name) const {
  return read_file(file(name));
}

bool scratch_dir::exists(const std::string& name) const {
  return fs::exists(file(name));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string fatal_text(const std::string& message) {
  return "\n\nVorandel run-time error...\n" + message + "\n...now exiting to system...\n";
}

std::string unchanged_text(const std::string& message) {
  return fatal_text(message + "\nno output file was changed");
}

namespace {

// Inside single quotes the shell has no escape, so a quote closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

}  // namespace

int run_shell(const scratch_dir& dir, const std::string& command) {
  // The braces make the redirections cover the whole command. It must not end in a semicolon, as
  // one is appended.
  const std::string line =
      "cd " + quote(dir.path()) + " && PEAKRISK=" + quote(PEAKRISK_EXE) +
      " && export PEAKRISK && { " + command + "; } > .stdout 2> .stderr";
  const int raw = std::system(line.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

int start_peakrisk(const scratch_dir& dir, const std::vector<std::string>& args,
                   int* feed) {
  int pipe_ends[2] = {-1, -1};
  // With O_CLOEXEC the program does not inherit the write end, which would keep it from seeing end
  // of file once the caller closes *feed. Closing that end is up to the caller.
  if (feed != nullptr && pipe2(pipe_ends, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  // Emptied before the child starts, so that a caller who watches them
  // never reads what an earlier run in dir left there.
  for (const char* name : {".stdout", ".stderr"}) dir.write(name, "");
  const pid_t pid = fork();
  if (pid != 0) {
    if (feed != nullptr) {
      close(pipe_ends[0]);
      *feed = pipe_ends[1];
    }
    return pid;
  }
  if (chdir(dir.path().c_str()) != 0) _exit(127);
  exec_peakrisk(args, feed != nullptr ? pipe_ends[0] : -1, -1, -1);
}

void exec_peakrisk(const std::vector<std::string>& args, int in, int out, int err) {
  // A crash then leaves no core file among the directory entries.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // The default output names are relative, so the caller must already be in the scratch directory.
  if (in < 0) in = open("/dev/null", O_RDONLY);
  if (out < 0) out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err < 0) err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> argv = {const_cast<char*>(PEAKRISK_EXE)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(PEAKRISK_EXE, argv.data());
  // Reached only if execv fails. _exit skips the exit handlers and buffered output copied from the
  // test process.
  _exit(127);
}

int wait_for_exit(int pid) {
  int status = 0;
  // A signal can interrupt the wait, which is then repeated. The result is the raw status, still
  // to be decoded with WIFEXITED and its relatives.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::vector<std::string> dir_entries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename());
  // The iterator's order is unspecified, so sorting makes lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

run_result run_peakrisk(const scratch_dir& dir, const std::vector<std::string>& args,
                        const std::string& input) {
  dir.write(".stdin", input);
  std::string program = quote(PEAKRISK_EXE);
  for (const auto& a : args) program += " " + quote(a);
  // The program shares the file offset of its standard input with the cat
  // that follows it, so whatever it did not read is left for the cat.
  const std::string command =
      "cd " + quote(dir.path()) + " && { " + program +
      " > .stdout 2> .stderr; s=$?; cat > .stdin_rest; exit $s; }" + " < .stdin";
  // The variable s saves the program's status before cat replaces it. A program killed by a signal
  // therefore shows as a shell status above 128.
  const int raw = std::system(command.c_str());
  run_result r;
  if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  r.out = dir.read(".stdout");
  r.err = dir.read(".stderr");
  r.stdin_left = dir.read(".stdin_rest");
  return r;
}

}  // namespace peakrisk_test
