// Runs the built peakrisk executable in a scratch directory and collects what
// it wrote.
#pragma once

#include <string>
#include <vector>

namespace peakrisk_test {

struct run_result {
  int status = -1;         // exit status, or -1 when the process did not exit normally
  std::string out;         // standard output
  std::string err;         // standard error
  std::string stdin_left;  // the part of the standard input that was not read
};

// A fresh, empty directory under the system's temporary directory, removed
// when the object goes.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Runs peakrisk with the arguments in the directory, standard input fed from
// `input`.
run_result run_peakrisk(const scratch_dir& dir, const std::vector<std::string>& args,
                        const std::string& input = "");

// Runs a shell command line in the directory (the executable is $PEAKRISK),
// standard output and error into .stdout and .stderr there; returns the
// shell's exit status.
int run_shell(const scratch_dir& dir, const std::string& command);

// Starts peakrisk in the directory without waiting, standard input from
// /dev/null (or, given feed, from a pipe whose writing end it receives),
// standard output and error into .stdout and .stderr, no core dump; the pid.
int start_peakrisk(const scratch_dir& dir, const std::vector<std::string>& args,
                   int* feed = nullptr);

// In a child process: standard input, output and error on the descriptors
// given (-1: /dev/null, and .stdout and .stderr in the working directory),
// no core dump, then the program with the arguments in place of the child.
[[noreturn]] void exec_peakrisk(const std::vector<std::string>& args, int in, int out,
                                int err);

// Waits for a process that start_peakrisk started; its raw wait status.
int wait_for_exit(int pid);

// The names in the directory, hidden ones included, sorted.
std::vector<std::string> dir_entries(const std::string& path);

std::string read_file(const std::string& path);

// What fatal_error writes to standard error for the message.
std::string fatal_text(const std::string& message);

// fatal_text of a run that got as far as its input file: the message, then
// the note that no output file was changed.
std::string unchanged_text(const std::string& message);

}  // namespace peakrisk_test
