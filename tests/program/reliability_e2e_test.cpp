// A run changes all of its output files or none: the files of the previous
// good run survive every failure, stop and signal byte for byte, no temporary
// file is left behind, and what is not a failure (a closed console, a link,
// an item too many) does not stop the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.hpp"
#include "support/previous_run.hpp"
#include "support/process.hpp"
#include "support/times_aside.hpp"

namespace {

using namespace peakrisk_test;
using ::testing::HasSubstr;

// Drives the built program as a separate process in a scratch directory and judges it by exit
// status, standard error and the bytes of the files it leaves. Failure tests begin with a
// previous_run, whose before snapshot must predate the run, and compare a fresh snapshot with it
// afterwards. Tests of what is not a failure read the output files or compare them with those of
// an undisturbed run of the same seed. Names in outputs stand in the order of input items 2 to 4,
// so outputs[k] belongs to items[1 + k], and snapshots index their files the same way.
const std::vector<std::string>& outputs = fixture_outputs;

// The cases fail at different stages: a value out of range, a number that does not fit a double
// (1e400), an interval that cannot be reached, and a device that refuses the written bytes. Peak
// numbers in the messages run 13 behind the item numbers, so item 14 is peak 1 and item 40 is peak
// 27.
TEST(AllOrNothing, AFailedRunChangesNoOutputFile) {
  struct failure {
    const char* what;
    std::vector<std::pair<int, std::string>> edits;
    const char* message;
  } cases[] = {
      {"correlation out of range", {{11, "1.1"}}, "input item 11 (rho) must lie"},
      {"zero peak", {{14, "0"}}, "input item 14 (peak 1) must be positive"},
      {"overflowing peak", {{40, "1e400"}}, "input item 40 (peak 27) is missing or not"},
      {"unreachable interval", {{12, "5000"}, {13, "6000"}}, "cannot be reached"},
      {"a full device",
       {{3, "/dev/full"}},
       "could not write the percentile file /dev/full"},
  };
  for (const auto& c : cases) {
    auto items = fixture_items();
    // Edits count items from 1, as the program's messages do, while the vector counts from 0: {11,
    // "1.1"} sets items[10].
    for (const auto& [item, text] : c.edits) items[item - 1] = text;
    previous_run prev(items);
    const run_result r = run_peakrisk(prev.dir, {"--seed", "12", "in.txt", "1"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.what;
    EXPECT_THAT(r.err, HasSubstr("\nno output file was changed")) << c.what;
    EXPECT_TRUE(snapshot(prev.dir) == prev.before) << c.what;
    expect_no_leftovers(prev.dir.path(), c.what);
  }
}

TEST(AllOrNothing, ASuccessfulRunReplacesEveryFileKeepingItsPermissions) {
  previous_run prev;
  // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a
  // replacement that did not take over the old mode would show.
  chmod(prev.dir.file("pct.txt").c_str(), 0640);
  const run_result r = run_peakrisk(prev.dir, {"--seed", "12", "in.txt", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const snapshot after(prev.dir);
  // Every file has to differ from its old contents, so a run that replaced only some of the three
  // fails here.
  for (std::size_t k = 0; k < outputs.size(); ++k)
    EXPECT_NE(after.files[k], prev.before.files[k]) << outputs[k];
  struct stat st;
  ASSERT_EQ(stat(prev.dir.file("pct.txt").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the permission, setuid,
  // setgid and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  expect_no_leftovers(prev.dir.path(), "success");
}

// The program has to report the signal, clean up and then still die of that signal. An exit with
// status 130 after SIGINT would look the same in a shell but fails here, because the parent must
// see a signalled child.
TEST(AllOrNothing, SignalsStopTheRunWithTheirStatusAndChangeNothing) {
  const struct {
    int sig;
    const char* message;
  } cases[] = {
      {SIGINT, "\npeakrisk: stopped by SIGINT (interrupt); no output file was changed\n"},
      {SIGTERM, "\npeakrisk: stopped by SIGTERM; no output file was changed\n"},
      {SIGHUP,
       "\npeakrisk: stopped by SIGHUP (the terminal went away); no output file was "
       "changed\n"},
      {SIGQUIT, "\npeakrisk: stopped by SIGQUIT; no output file was changed\n"},
      {SIGUSR1, "\npeakrisk: stopped by SIGUSR1; no output file was changed\n"},
      {SIGUSR2, "\npeakrisk: stopped by SIGUSR2; no output file was changed\n"},
      {SIGALRM, "\npeakrisk: stopped by SIGALRM; no output file was changed\n"},
      {SIGXCPU,
       "\npeakrisk: stopped by SIGXCPU (the CPU time limit); no output file was "
       "changed\n"},
      {SIGXFSZ,
       "\npeakrisk: stopped by SIGXFSZ (the file size limit); no output file was "
       "changed\n"},
      {SIGVTALRM, "\npeakrisk: stopped by SIGVTALRM; no output file was changed\n"},
      {SIGPROF, "\npeakrisk: stopped by SIGPROF; no output file was changed\n"},
      {SIGRTMIN + 1, "\npeakrisk: stopped by SIGRTMIN+1; no output file was changed\n"},
  };
  for (const auto& c : cases) {
    previous_run prev(long_items());
    // With worker threads running, the system may deliver a signal sent to the process to any
    // thread that does not block it, so the stop must work from whichever thread receives it.
    const int pid =
        start_peakrisk(prev.dir, {"--seed", "3", "--threads", "2", "in.txt", "1"});
    // Stopped once its temporary files exist, that is, within the simulation.
    for (int i = 0; i < 2000 && !has_temporaries(prev.dir.path()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above waits at most 2000 times 5 ms, about 10 seconds. Without temporary files
    // there is nothing to clean up, and the checks below would prove little.
    ASSERT_TRUE(has_temporaries(prev.dir.path())) << c.message;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, c.sig);
    const int status = wait_for_exit(pid);
    // WTERMSIG has a meaning only for a child that a signal ended, so this check must come first
    // and must end the test when it fails.
    ASSERT_TRUE(WIFSIGNALED(status)) << c.message;
    EXPECT_EQ(WTERMSIG(status), c.sig);  // the shell's 128 + signal: 130, 143, 129...
    EXPECT_THAT(prev.dir.read(".stderr"), HasSubstr(c.message));
    EXPECT_TRUE(snapshot(prev.dir) == prev.before) << c.message;
    expect_no_leftovers(prev.dir.path(), c.message);
  }
}

// With --preserve-status, timeout passes on the command's own status instead of its usual 124: 128
// + 2 = 130 for SIGINT and 128 + 15 = 143 for SIGTERM. The input has to keep the run busy for more
// than the one second, or the status would be that of a finished run.
TEST(AllOrNothing, TheShellSeesTheConventionalStatus) {
  previous_run prev(long_items());
  EXPECT_EQ(
      run_shell(prev.dir, "timeout --preserve-status -s INT 1 \"$PEAKRISK\" in.txt 1"),
      130);
  EXPECT_EQ(
      run_shell(prev.dir, "timeout --preserve-status -s TERM 1 \"$PEAKRISK\" in.txt 1"),
      143);
  EXPECT_TRUE(snapshot(prev.dir) == prev.before);
  expect_no_leftovers(prev.dir.path(), "timeout");
}

TEST(AllOrNothing, AFullFilesystemChangesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem needs root";
  scratch_dir dir;
  const std::string mnt = dir.file("small");
  mkdir(mnt.c_str(), 0755);
  // Root alone is not always enough: a container may withhold the right to mount, and the test is
  // then skipped rather than failed.
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=96k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  // The old files are small; the new percentile file (about 100 kB) does not
  // fit beside them.
  for (const auto& name : outputs) dir.write("small/" + name, "old " + name + "\n");
  auto items = fixture_items();
  // Items 2 to 4, the three output names, move onto the small filesystem, while in.txt stays
  // outside it and takes none of its 96 kB.
  for (int k = 0; k < 3; ++k) items[1 + k] = "small/" + outputs[k];
  dir.write("in.txt", input_text(items));
  const run_result r = run_peakrisk(dir, {"--seed", "5", "in.txt", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("could not write the "));
  EXPECT_THAT(r.err, HasSubstr("No space left on device\nno output file was changed\n"));
  for (const auto& name : outputs)
    EXPECT_EQ(dir.read("small/" + name), "old " + name + "\n");
  // Comparing the whole listing catches a leftover temporary file as well as a lost output file.
  EXPECT_EQ(dir_entries(mnt), outputs);
  // A directory with a filesystem mounted on it cannot be removed, so the mount has to end before
  // dir goes out of scope. The checks since the run are EXPECTs, which do not return, so a failed
  // one still gets here.
  umount(mnt.c_str());
}

// First each seed runs alone to give its reference set, then both run at once on the same names. A
// mixture, such as the dose file of seed 21 beside the percentile file of seed 22, equals neither
// reference and fails.
TEST(AllOrNothing, ConcurrentRunsOnTheSameNamesLeaveAWholeSetOfOneRun) {
  // The three files in one directory, and spread over two (the commit then
  // locks both).
  const struct {
    const char* what;
    std::vector<std::string> names;
  } layouts[] = {
      {"one directory", {"dose.txt", "pct.txt", "report.txt"}},
      {"two directories", {"a/dose.txt", "b/pct.txt", "a/report.txt"}},
  };
  // The report's times may differ between runs of one seed; nothing else.
  auto set_of = [](const scratch_dir& dir, const std::vector<std::string>& names) {
    return std::vector<std::string>{dir.read(names[0]), dir.read(names[1]),
                                    from_seed_line(dir.read(names[2]))};
  };
  for (const auto& layout : layouts) {
    auto items = fixture_items();
    for (int k = 0; k < 3; ++k) items[1 + k] = layout.names[k];
    auto alone = [&](const std::string& seed) {
      scratch_dir dir;
      mkdir(dir.file("a").c_str(), 0755);
      mkdir(dir.file("b").c_str(), 0755);
      dir.write("in.txt", input_text(items));
      EXPECT_EQ(run_peakrisk(dir, {"--seed", seed, "in.txt", "1"}).status, 0);
      return set_of(dir, layout.names);
    };
    const auto a = alone("21"), b = alone("22");
    // If both seeds gave the same set, a mixture could not be told from a whole one.
    ASSERT_NE(a, b);
    scratch_dir dir;
    mkdir(dir.file("a").c_str(), 0755);
    mkdir(dir.file("b").c_str(), 0755);
    dir.write("in.txt", input_text(items));
    for (int trial = 0; trial < 40; ++trial) {
      // The first run goes to the background and the second starts beside it. The closing wait
      // keeps the shell from returning while the first may still be writing, and since a plain
      // wait returns 0 whatever its jobs returned, the files carry the verdict.
      EXPECT_EQ(run_shell(dir,
                          "\"$PEAKRISK\" --seed 21 in.txt 1 >/dev/null & "
                          "\"$PEAKRISK\" --seed 22 in.txt 1 >/dev/null; wait"),
                0);
      const auto after = set_of(dir, layout.names);
      // Either run may commit last, so both sets are accepted. The first trial creates the files
      // and the later ones replace them; repeating varies how the two commits overlap.
      EXPECT_TRUE(after == a || after == b) << layout.what << ", trial " << trial;
    }
    // The empty name stands for the scratch directory itself. Both subdirectories exist in either
    // layout, so one loop serves both.
    for (const char* sub : {"", "a", "b"})
      expect_no_leftovers(dir.file(sub), layout.what);
  }
}

// head leaves after one byte and closes the reading end of the pipe, so later console output has
// no reader and would by default raise SIGPIPE. The run must still finish with status 0 and write
// its files.
TEST(NotAFailure, AClosedConsoleDoesNotStopTheRun) {
  scratch_dir reference, dir;
  reference.write("in.txt", input_text(fixture_items()));
  dir.write("in.txt", input_text(fixture_items()));
  ASSERT_EQ(run_peakrisk(reference, {"--seed", "8", "in.txt", "1"}).status, 0);
  // The shell gives the pipeline's first status through a file.
  EXPECT_EQ(run_shell(dir,
                      "{ \"$PEAKRISK\" --seed 8 in.txt 1; echo $? > status; } | head -c1 "
                      ">/dev/null; sleep 0.2"),
            0);
  EXPECT_EQ(dir.read("status"), "0\n");
  EXPECT_EQ(dir.read("dose.txt"), reference.read("dose.txt"));
  EXPECT_EQ(dir.read("pct.txt"), reference.read("pct.txt"));
}

// A newly opened file gets the lowest free descriptor. With 0, 1 and 2 closed, an output file
// could become descriptor 1 or 2 and receive console text or messages. The first run fails and
// must create no output file, the second succeeds and must write its dose file from the header on.
TEST(NotAFailure, ClosedStandardStreamsGetNoMessageIntoAFile) {
  scratch_dir dir;
  auto items = fixture_items();
  items[10] = "7";  // rho out of range: a failure with a message
  dir.write("in.txt", input_text(items));
  EXPECT_EQ(run_shell(dir, "\"$PEAKRISK\" in.txt 1 <&- >&- 2>&-; echo $? > status"), 0);
  EXPECT_EQ(dir.read("status"), "1\n");
  for (const auto& name : outputs) EXPECT_FALSE(dir.exists(name)) << name;
  dir.write("in.txt", input_text(fixture_items()));
  EXPECT_EQ(
      run_shell(dir, "\"$PEAKRISK\" --seed 4 in.txt 1 <&- >&- 2>&-; echo $? > status"),
      0);
  EXPECT_EQ(dir.read("status"), "0\n");
  // The header line is 24 characters long with its line break, so any text written ahead of it
  // would shift it and fail the comparison.
  EXPECT_EQ(dir.read("dose.txt").substr(0, 24), "dose, risk, probability\n");
}

TEST(NotAFailure, LinksKeepTheirLinkAndDevicesAreWrittenDirectly) {
  scratch_dir dir;
  mkdir(dir.file("real").c_str(), 0755);
  dir.write("real/dose-target.txt", "old\n");
  ASSERT_EQ(symlink("real/dose-target.txt", dir.file("dose.txt").c_str()), 0);
  ASSERT_EQ(symlink("real/not-yet.txt", dir.file("pct.txt").c_str()), 0);  // dangling
  auto items = fixture_items();
  items[3] = "/dev/null";
  dir.write("in.txt", input_text(items));
  const run_result r = run_peakrisk(dir, {"--seed", "6", "in.txt", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  // lstat looks at the name itself, where stat would follow the link. A rename onto the link's own
  // name would leave a regular file here.
  ASSERT_EQ(lstat(dir.file("dose.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(dir.file("pct.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.read("real/dose-target.txt").substr(0, 24), "dose, risk, probability\n");
  EXPECT_EQ(dir.read("real/not-yet.txt").size(), dir.read("pct.txt").size());
  // Equal sizes alone would also hold for two empty files, so the lower bound shows that the
  // percentiles did reach the link's target.
  EXPECT_GT(dir.read("real/not-yet.txt").size(), 90000u);
  expect_no_leftovers(dir.path(), "links");
}

TEST(NotAFailure, ItemsAfterTheLastAreNotedAndIgnored) {
  scratch_dir dir, plain;
  dir.write("in.txt", input_text(fixture_items()) + "\nsampled by J. Doe, 1987\n");
  plain.write("in.txt", input_text(fixture_items()));
  const run_result r = run_peakrisk(dir, {"--seed", "9", "in.txt", "1"});
  const run_result p = run_peakrisk(plain, {"--seed", "9", "in.txt", "1"});
  ASSERT_EQ(r.status, 0);
  // The five blank-separated words of the added line make the 5 items. The whole of standard error
  // is compared, so the order of the two notes counts too.
  EXPECT_EQ(r.err, "the input file holds 5 more items after item 49; they are ignored\n" +
                       inner_note(11));
  EXPECT_EQ(r.out, p.out);
  EXPECT_EQ(dir.read("pct.txt"), plain.read("pct.txt"));
}

// Names that differ as text can still reach one file. The two dangling links lead to a path that
// does not exist, so there is no file whose identity could be compared and the paths themselves
// must be resolved. The message gives the name of the later item: dangling-b for items 2 and 3.
TEST(SameFile, LinksAndSpellingsThatReachOneFileAreRefused) {
  const struct {
    const char* what;
    std::vector<std::pair<int, std::string>> edits;
    const char* message;
  } cases[] = {
      {"a link to the input",
       {{2, "link-to-input"}},
       "output file link-to-input (input item 2) is the input file"},
      {"two dangling links to one path",
       {{2, "dangling-a"}, {3, "dangling-b"}},
       "input items 2 and 3 name the same output file dangling-b"},
      {"a link and the file it reaches",
       {{3, "link-to-report"}, {4, "report.txt"}},
       "input items 3 and 4 name the same output file report.txt"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    symlink("in.txt", dir.file("link-to-input").c_str());
    symlink("same.txt", dir.file("dangling-a").c_str());
    symlink("same.txt", dir.file("dangling-b").c_str());
    symlink("report.txt", dir.file("link-to-report").c_str());
    dir.write("report.txt", "old report\n");
    auto items = fixture_items();
    for (const auto& [item, text] : c.edits) items[item - 1] = text;
    dir.write("in.txt", input_text(items));
    const run_result r = run_peakrisk(dir, {"in.txt", "1"});
    EXPECT_EQ(r.status, 1) << c.what;
    // The comparison covers all of standard error, so the refusal has to come before any other
    // note of the run.
    EXPECT_EQ(r.err, unchanged_text(c.message)) << c.what;
    EXPECT_EQ(dir.read("report.txt"), "old report\n") << c.what;
  }
}

}  // namespace

namespace {

// Under an address-space limit the estimate is held against what the limit
// leaves, not against the machine: a run that cannot fit is refused with the
// figures before anything is allocated, and threads that would not fit,
// each with its stack and heap arena, are dropped with a note.
TEST(FailFast, TheMemoryEstimateIsHeldAgainstTheAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#endif
  // ulimit -v counts in KiB, so 200000 is about 195 MiB, below both estimates of 245 and 305 MiB.
  // The simulations asked for cannot be cut, so the first run is refused; threads can be, so the
  // second goes on and ends with 0. The stack limit is fixed at 8 MiB because glibc takes a
  // thread's default stack size from it, and the estimate counts stacks.
  const struct {
    const char* inner;
    const char* threads;
    int status;
    const char* message;
  } cases[] = {
      {"10000000", "1", 1,
       "the run needs about 245 MiB of memory for 501 realizations of 10000000 "
       "simulations, more than the "},
      {"11", "4", 0, "--threads 4 would need about 305 MiB of memory, more than the "},
  };
  for (const auto& c : cases) {
    previous_run prev;
    auto items = fixture_items();
    items[5] = c.inner;
    prev.dir.write("in.txt", input_text(items));
    const int status = run_shell(
        prev.dir, std::string("ulimit -s 8192 && ulimit -v 200000 && \"$PEAKRISK\" "
                              "--threads ") +
                      c.threads + " in.txt 1");
    const std::string err = prev.dir.read(".stderr");
    EXPECT_EQ(status, c.status) << err;
    EXPECT_THAT(err, HasSubstr(std::string(c.message)));
    EXPECT_THAT(err,
                HasSubstr(" MiB that the address-space limit (RLIMIT_AS) leaves this "
                          "process"));
    // Only the refused run has to leave the old files; the one with fewer threads succeeds and
    // replaces them.
    if (c.status != 0) {
      EXPECT_THAT(err, HasSubstr("\nno output file was changed\n"));
      EXPECT_TRUE(snapshot(prev.dir) == prev.before);
    }
  }
}

// 2147483647 realizations are about 2048 times 1048576, so 229393 MiB comes to about 112 bytes for
// each. In the second case the thread note must not end the run, which goes on to fail at the
// interval. In the third, 1e308 is so near the largest double, about 1.8e308, that merely doubling
// it overflows.
TEST(FailFast, WhatCannotFitOrComputeEndsTheRunBeforeTheLongWork) {
  const struct {
    const char* what;
    std::vector<std::pair<int, std::string>> edits;
    std::vector<std::string> options;
    std::vector<const char*> messages;
  } cases[] = {
      {"a percentile matrix beyond any memory",
       {{5, "2147483647"}},
       {},
       {"the run needs about 229393 MiB of memory for 2147483647 realizations of 11 "
        "simulations, more than the "}},
      {"more threads than memory allows, then an unreachable interval",
       {{6, "100000000"}, {12, "5000"}, {13, "6000"}},
       {"--threads", "1024"},
       {"--threads 1024 would need about 1148622 MiB of memory, more than the ",
        ": running with ", "cannot be reached"}},
      {"standard errors too large to compute with",
       {{8, "1e308"}, {10, "1e308"}},
       {"--threads", "3"},
       {"drew the slope ",
        ": the standard errors (input items 8 and 10) are too large to compute with\n"}},
  };
  for (const auto& c : cases) {
    previous_run prev;
    auto items = fixture_items();
    for (const auto& [item, text] : c.edits) items[item - 1] = text;
    prev.dir.write("in.txt", input_text(items));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"in.txt", "1"});
    const run_result r = run_peakrisk(prev.dir, args);
    EXPECT_EQ(r.status, 1) << c.what;
    for (const char* m : c.messages) EXPECT_THAT(r.err, HasSubstr(m)) << c.what;
    EXPECT_TRUE(snapshot(prev.dir) == prev.before) << c.what;
  }
}

}  // namespace

namespace {

// The run is far too long to wait for, so the test polls for the first text on standard error and
// then stops it. That text was read before the signal was sent, so the pattern need not provide
// for the stop message.
TEST(FailFast, ARunOfVeryManyDrawsSaysSoAndCanBeStopped) {
  auto items = fixture_items();
  items[11] = "10.5";
  items[12] = "10.5000001";  // a hundred-millionth of the record's range
  previous_run prev(items);
  const int pid = start_peakrisk(prev.dir, {"in.txt", "1"});
  std::string err;
  for (int i = 0; i < 2000 && err.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    err = prev.dir.read(".stderr");
  }
  kill(pid, SIGTERM);
  wait_for_exit(pid);
  EXPECT_THAT(err,
              ::testing::MatchesRegex(
                  "the allowed concentrations 10.5 to 10.5000001 accept a fraction "
                  "[0-9.e-]+ of the draws from the peak record: the run will take "
                  "about [0-9.e+]+ draws and may run long \\(it can be stopped at any "
                  "time; no output file changes until it ends\\)\n.*"));
  EXPECT_TRUE(snapshot(prev.dir) == prev.before);
}

}  // namespace

namespace {

// Replacing a file by rename needs write permission on its directory, not on the file. Here the
// file is writable (0666) and its directory is not (0755, owned by root), so only writing into the
// existing file can work.
TEST(NotAFailure, AWritableFileInADirectoryThatIsNotIsStillReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  if (run_shell(scratch_dir(), "command -v setpriv") != 0) GTEST_SKIP() << "no setpriv";
  // Written by an unprivileged user into a directory it cannot write: the new
  // contents wait in the temporary directory and are copied in at the end.
  scratch_dir dir;
  chmod(dir.path().c_str(), 0755);
  mkdir(dir.file("locked").c_str(), 0755);
  auto items = fixture_items();
  items[1] = "locked/dose.txt";
  dir.write("in.txt", input_text(items));
  dir.write("locked/dose.txt", "old\n");
  chmod(dir.file("locked/dose.txt").c_str(), 0666);
  // The other two output files are created in the scratch directory itself, so the unprivileged
  // user must be able to write there.
  chmod(dir.path().c_str(), 0777);
  // Clearing the supplementary groups matters as much as changing the user, since root's groups
  // would otherwise stay with the process and could still grant access.
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  EXPECT_EQ(run_shell(dir, as_nobody + "\"$PEAKRISK\" --seed 4 in.txt 1"), 0)
      << dir.read(".stderr");
  EXPECT_EQ(dir.read("locked/dose.txt").substr(0, 24), "dose, risk, probability\n");
  EXPECT_EQ(dir_entries(dir.file("locked")), std::vector<std::string>{"dose.txt"});
}

}  // namespace
