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
// Until the commit, any failure through fatal_error, any catchable signal
// whose default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, ...), an internal failure or an exit removes every temporary file,
// and the message says so ("no output file was changed"); a signal ends the
// process as that signal would. A signal ignored when the program starts
// (SIGHUP under nohup) stays ignored. SIGPIPE is ignored: a closed console
// does not stop a run whose files are its product.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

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

// Installs what removes the temporary files of a failed or stopped run: a
// handler for every catchable signal whose default action ends the process
// and that is not ignored (it ends the run as the signal would: the shell
// shows 128 + its number, 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP),
// the epilogue of fatal_error, an exit handler and a terminate handler;
// ignores SIGPIPE; reopens standard input, output and error on /dev/null
// where they are closed, so that no message lands in an output file.
void install_output_guards();

// From here on a failed run says that its output files are unchanged (the
// set-up calls it once the input file is open).
void announce_unchanged_outputs();

// Opens output `what` (as "dose-risk file") named `name` by `source` (as
// "input item 2" or "--html"), at its temporary file or directly, after
// removing the temporary files of the name that a killed run left. A failure
// ends the run with "Opps.  Could not open Output file" and a line naming the
// file, its source and the reason.
std::FILE* open_output(const std::string& name, const char* what,
                       const std::string& source);

// Flushes out; a write or flush error ends the run through fatal_error with
// "could not write the <what> <name>" and a line with the reason.
void check_written(std::FILE* out, const char* what, const std::string& name);

// Writes the bytes of an output to the stream that open_output gave, then
// check_written.
void write_output(std::FILE* out, const std::string& bytes, const char* what,
                  const std::string& name);

// Checks, syncs and closes every output opened, then puts the temporary ones
// in place in the order they were opened, all or none. From here on the
// signals of install_output_guards no longer stop the run.
void commit_outputs();

}  // namespace peakrisk
