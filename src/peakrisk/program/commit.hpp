// Output files that change only when the whole run has succeeded.
//
// A run either replaces all of its output files or changes none of them. An
// output whose name leads to a regular file, or to nothing yet, is written to
// a new temporary file beside its target (".<name>.peakrisk-XXXXXX", the name
// cut where the whole would be too long for the directory, created
// exclusively, with the target's owner, group and permissions where the
// program can give them, otherwise those a new file gets); commit_outputs
// flushes, syncs and closes every one and only then renames them onto their
// targets. A target with more than one hard link, or whose owner or group
// the program cannot give a new file, or a writable file in a directory that
// cannot take a new one, is written in place instead: its space is reserved
// first, so that the old bytes stay unless the new ones fit. A symbolic link
// keeps its link: the file it leads to is replaced, or created where a
// dangling link points. A name that leads to an open descriptor of the
// process (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written through that
// descriptor as it is (appending where it appends, a pipe too); one that
// leads to something else that is not a regular file (a device such as
// /dev/null, a FIFO) is opened and written directly.
//
// Outputs in several directories are all or nothing too: the commit keeps
// each previous target (a hard link beside it, ".<name>.peakrisk-old-XXXXXX")
// until every output is in place, and puts back those already replaced when
// a later one fails. Runs on the same names commit one at a time: each holds
// a lock on every directory involved (flock, taken in a fixed order) from
// before its first change to after its last, so that every finished set of
// files comes from one run. Each temporary file is locked by its run; a run
// removes the temporary files of its names that no live run holds (those of
// a run that was killed).
//
// The outputs of a run are an output set, a value the program owns: until
// its commit, a failure (the set going out of scope uncommitted), any
// catchable signal whose default action ends the process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, ...), an internal failure or an exit removes
// every temporary file, and the message says so ("no output file was
// changed"); a signal ends the process as that signal would. A signal
// ignored when the program starts (SIGHUP under nohup) stays ignored.
// SIGPIPE is ignored: a closed console does not stop a run whose files are
// its product. The signal handlers reach a copy of what they must remove,
// which is the one thing of the commit kept at namespace scope
// (commit.cpp says why).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "peakrisk/run/failure.hpp"

namespace peakrisk {

// Where an output name leads: the path it names with every symbolic link
// followed (a dangling link to the path it would create), and what is there.
struct output_target {
  std::string path;
  bool exists = false;
  bool regular = false;  // a regular file, or nothing yet
  dev_t device = 0;      // identity of what exists
  ino_t inode = 0;
  int descriptor = -1;  // the open descriptor of the process the name leads to
  int error = 0;        // errno when the name cannot lead anywhere (a loop of links)
};
output_target resolve_output(const std::string& name);

// Whether two targets are one file: the same identity where both exist, else
// the same path.
bool same_target(const output_target& a, const output_target& b);

// One output of a set: how it reaches its target and what the commit has
// done with it. The commit's own; the program holds it only in the set.
struct output_entry {
  enum class route {
    renamed,  // a temporary file beside the target, renamed onto it
    copied,   // a temporary file, written over the target in place at the end
    direct,   // the target itself (not a regular file), or an open descriptor
  };
  std::string what, name, target, temp;
  route how = route::renamed;
  int descriptor = -1;  // direct: the open descriptor the name leads to, if any
  std::FILE* stream = nullptr;
  int held = -1;  // the temporary file, open and locked until the commit ends
  // The commit's: the previous target (empty: there was none), the target
  // open for writing in place, and what has been done.
  std::string backup;
  int in_place = -1;
  off_t old_size = 0, new_size = 0;
  bool changed = false;
};

// The outputs of one run, in the order opened, and the folders made for
// them. Uncommitted when it goes, it removes what it began: its temporary
// files, and the folders it made where they are still empty.
struct output_set {
  std::vector<output_entry> entries;
  std::vector<std::string> made_folders;  // outermost first
  output_set() = default;
  output_set(const output_set&) = delete;
  output_set& operator=(const output_set&) = delete;
  ~output_set();
};

// Every catchable asynchronous signal whose default action ends the process
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, ..., the real-time ones): the
// signals that stop a run.
std::vector<int> stopping_signals();

// Installs what removes the temporary files of a failed or stopped run: a
// handler for every catchable signal whose default action ends the process
// and that is not ignored (it ends the run as the signal would: the shell
// shows 128 + its number, 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP),
// the epilogue of fatal_error, an exit handler and a terminate handler;
// ignores SIGPIPE; reopens standard input, output and error on /dev/null
// where they are closed, so that no message lands in an output file.
void install_output_guards();

// From here on a failed run says that its output files are unchanged (the
// program calls it once the input file is open).
void announce_unchanged_outputs();

// Keeps a folder that the run made for its outputs in the set, so that a
// failure or a stop before the commit removes it again (when still empty).
void keep_made_folder(output_set& set, const std::string& path);

// Opens output `what` (as "dose-risk file") named `name` by `source` (as
// "input item 2" or "--html") into the set, at its temporary file or
// directly, after removing the temporary files of the name that a killed run
// left: its place in the set, or "Opps.  Could not open Output file" and a
// line naming the file, its source and the reason.
outcome<std::size_t> open_output(output_set& set, const std::string& name,
                                 const char* what, const std::string& source);

// Writes the bytes of the set's output `at` and flushes it: a write or flush
// error is "could not write the <what> <name>" and a line with the reason.
step_result write_output(output_set& set, std::size_t at, const std::string& bytes);

// Checks, syncs and closes every output of the set, then puts the temporary
// ones in place in the order they were opened, all or none. From here on
// the signals of install_output_guards no longer stop the run. A failure
// once the first target is replaced puts back what it can and says what is
// left.
step_result commit_outputs(output_set& set);

}  // namespace peakrisk
