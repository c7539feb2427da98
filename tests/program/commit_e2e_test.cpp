// How a run puts its files in place: over the old file only once the new
// bytes fit, through an open descriptor as it is, keeping owners, modes and
// hard links, all or none over several directories, and what stopped runs
// leave behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "peakrisk/writers/echo.hpp"
#include "support/fixture.hpp"
#include "support/previous_run.hpp"
#include "support/process.hpp"
#include "support/times_aside.hpp"

namespace {

using namespace peakrisk_test;
using ::testing::HasSubstr;

// Goes directly before a command, hence the trailing space. Clearing the supplementary groups
// keeps root's group memberships from granting access that the test means to deny.
const char* const as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// Why a test that runs as another user cannot run here; empty when it can.
std::string cannot_run_as_nobody() {
  // The tests that ask this also chown files or mount file systems, which need root as much as the
  // change of user does.
  if (geteuid() != 0) return "running as another user needs root";
  if (run_shell(scratch_dir(), "command -v setpriv") != 0) return "no setpriv";
  return "";
}

// A failed stat is recorded without ending the test, and the caller then gets a zeroed structure.
// Links are followed, so the answer is about the file that a name leads to.
struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

// The files of one seeded run of the fixture, written alone.
snapshot reference_run(const std::string& seed) {
  scratch_dir dir;
  dir.write("in.txt", input_text(fixture_items()));
  EXPECT_EQ(run_peakrisk(dir, {"--seed", seed, "in.txt", "1"}).status, 0);
  // The snapshot's files are in the order dose-risk, percentile, report, so files[k] belongs to
  // items[k + 1] of the input.
  return snapshot(dir);
}

TEST(InPlace, AFileIsWrittenOverOnlyOnceItsNewBytesFit) {
  if (const std::string why = cannot_run_as_nobody(); !why.empty()) GTEST_SKIP() << why;
  // A writable percentile file in a directory its user cannot add to, on a
  // small file system of its own; the new file is about 100 kB.
  const std::string expected = reference_run("4").files[1];
  // The file system's size decides the outcome: 96k cannot hold the new percentile file, while
  // 400k can. The 150000-byte old file is longer than the new one, so old bytes left at its end
  // would show up in the comparison.
  const struct {
    const char* what;
    std::string old;
    const char* size;
    bool fits;
  } cases[] = {
      {"no room for the new bytes", "old percentiles\n", "size=96k", false},
      {"longer than the old file", "old percentiles\n", "size=400k", true},
      {"shorter than the old file", std::string(150000, 'x'), "size=400k", true},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    chmod(dir.path().c_str(), 0777);
    const std::string small = dir.file("small");
    mkdir(small.c_str(), 0755);
    // Mounted before anything is created below it, since the mount would hide whatever the
    // directory already held.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, c.size) != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here";
    mkdir(dir.file("small/locked").c_str(), 0755);
    mkdir(dir.file("tmp").c_str(), 0755);
    // A separate chmod, because the umask may take write permission away from the mode given to
    // mkdir.
    chmod(dir.file("tmp").c_str(), 0777);
    dir.write("small/locked/pct.txt", c.old);
    // Anyone may write the file, but its directory stays root's with mode 0755. The run can
    // therefore change the bytes but cannot create a neighbour there and rename it over the file.
    chmod(dir.file("small/locked/pct.txt").c_str(), 0666);
    for (const char* name : {"dose.txt", "report.txt"}) {
      dir.write(name, std::string("old ") + name);
      chown(dir.file(name).c_str(), 65534, 65534);
    }
    auto items = fixture_items();
    items[2] = "small/locked/pct.txt";
    dir.write("in.txt", input_text(items));
    // The same inode after the run shows that the file itself was written and not exchanged for
    // another one.
    const ino_t inode = stat_of(dir.file("small/locked/pct.txt")).st_ino;
    // TMPDIR names a directory that the unprivileged user can write, and it is among those
    // searched for leftovers below.
    const int status = run_shell(dir, "TMPDIR=\"$PWD/tmp\" " + std::string(as_nobody) +
                                          "\"$PEAKRISK\" --seed 4 in.txt 1");
    if (c.fits) {
      EXPECT_EQ(status, 0) << c.what << dir.read(".stderr");
      EXPECT_EQ(dir.read("small/locked/pct.txt"), expected) << c.what;
      EXPECT_EQ(stat_of(dir.file("small/locked/pct.txt")).st_ino, inode) << c.what;
      EXPECT_NE(dir.read("dose.txt"), "old dose.txt") << c.what;
    } else {
      // One file without room must fail the whole run: the other two outputs, which could have
      // been replaced, have to hold their old text as well.
      EXPECT_EQ(status, 1) << c.what;
      EXPECT_THAT(
          dir.read(".stderr"),
          HasSubstr("could not put the percentile file small/locked/pct.txt in "
                    "place: No space left on device\nno output file was changed\n"));
      EXPECT_EQ(dir.read("small/locked/pct.txt"), c.old) << c.what;
      EXPECT_EQ(dir.read("dose.txt"), "old dose.txt") << c.what;  // put back
      EXPECT_EQ(dir.read("report.txt"), "old report.txt") << c.what;
    }
    for (const char* sub : {"", "tmp", "small/locked"})
      expect_no_leftovers(dir.file(sub), c.what);
    // Comes after the last check, since unmounting takes the files under test away.
    umount(small.c_str());
  }
}

TEST(Descriptors, ANameThatLeadsToAnOpenDescriptorIsWrittenThroughIt) {
  const snapshot reference = reference_run("7");
  scratch_dir plain;
  plain.write("in.txt", input_text(fixture_items()));
  // A run with an ordinary report file supplies the console text from which the expected logs are
  // put together.
  const std::string console = run_peakrisk(plain, {"--seed", "7", "in.txt", "1"}).out;
  const std::string completion = peakrisk::completion_lines;
  ASSERT_TRUE(console.ends_with(completion));
  // What the console says before its closing lines, the report named as given.
  auto console_naming = [&](const std::string& name) {
    // The closing lines are cut off because, when the report goes to standard output, it has to
    // appear between the rest of the console text and those lines.
    std::string said = console.substr(0, console.size() - completion.size());
    const std::string line = "\n      report.txt\n";
    return said.replace(said.find(line), line.size(), "\n      " + name + "\n");
  };
  const std::string& report = reference.files[2];
  const struct {
    const char* what;
    const char* name;  // the report's
    // Redirections take effect from left to right. In the last case descriptor 3 becomes the pipe
    // first and only then does standard output go to /dev/null, so the log receives the report
    // alone.
    const char* command;
    // The whole expected content of run.log. In the appending cases it starts with the lines
    // already there, so truncating the file or writing from its start would fail.
    std::string log;
  } cases[] = {
      {"standard output appended to a log", "/dev/stdout",
       "printf 'one\\ntwo\\n' > run.log; \"$PEAKRISK\" --seed 7 in.txt 1 >> run.log",
       "one\ntwo\n" + console_naming("/dev/stdout") + report + completion},
      {"standard output a pipe", "/dev/stdout",
       "\"$PEAKRISK\" --seed 7 in.txt 1 | cat > run.log",
       console_naming("/dev/stdout") + report + completion},
      {"a descriptor of its own, appending", "/dev/fd/3",
       "printf 'one\\n' > run.log; \"$PEAKRISK\" --seed 7 in.txt 1 3>> run.log",
       "one\n" + report},
      {"a descriptor of its own, a pipe", "/proc/self/fd/3",
       "\"$PEAKRISK\" --seed 7 in.txt 1 3>&1 >/dev/null | cat > run.log", report},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    auto items = fixture_items();
    items[3] = c.name;
    dir.write("in.txt", input_text(items));
    // In the piped cases the shell by default returns cat's status, so there it is the comparison
    // of the log that shows whether the run worked.
    EXPECT_EQ(run_shell(dir, c.command), 0) << c.what << dir.read(".stderr");
    // The two sides come from different runs, so lines that carry times cannot be expected to
    // agree.
    EXPECT_EQ(without_time_lines(dir.read("run.log")), without_time_lines(c.log))
        << c.what;
    EXPECT_EQ(dir.read("dose.txt"), reference.files[0]) << c.what;
  }
}

TEST(Descriptors, ADescriptorThatCannotTakeTheOutputIsRefusedAtOnce) {
  scratch_dir dir;
  auto items = fixture_items();
  // Messages count input items from one, so items[3] is reported as item 4. Descriptor 97 is
  // expected not to be open in the run.
  items[3] = "/dev/fd/97";
  dir.write("in.txt", input_text(items));
  const run_result closed = run_peakrisk(dir, {"in.txt", "1"});
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err, unchanged_text("Opps.  Could not open Output file\n/dev/fd/97 "
                                       "(input item 4): Bad file descriptor"));
  items[3] = "/dev/stdin";
  dir.write("in.txt", input_text(items));
  dir.write("keyboard.txt", "typed\n");
  // The shell opens keyboard.txt for reading only, so the descriptor exists but cannot be written.
  // The error is the same as for a closed one, and the file must keep its text.
  EXPECT_EQ(run_shell(dir, "\"$PEAKRISK\" in.txt 1 < keyboard.txt"), 1);
  EXPECT_THAT(dir.read(".stderr"),
              HasSubstr("/dev/stdin (input item 4): Bad file descriptor"));
  EXPECT_EQ(dir.read("keyboard.txt"), "typed\n");
}

TEST(Replacing, EveryHardLinkOfAnOutputSeesTheNewBytes) {
  previous_run prev;
  mkdir(prev.dir.file("elsewhere").c_str(), 0755);
  ASSERT_EQ(link(prev.dir.file("dose.txt").c_str(),
                 prev.dir.file("elsewhere/dose.txt").c_str()),
            0);
  // Renaming a new file over dose.txt would leave the old bytes under the other name. The
  // unchanged inode and a link count of 2 show that the shared file was rewritten.
  const ino_t inode = stat_of(prev.dir.file("dose.txt")).st_ino;
  ASSERT_EQ(run_peakrisk(prev.dir, {"--seed", "12", "in.txt", "1"}).status, 0);
  const std::string expected = reference_run("12").files[0];
  EXPECT_EQ(prev.dir.read("dose.txt"), expected);
  EXPECT_EQ(prev.dir.read("elsewhere/dose.txt"), expected);
  EXPECT_EQ(stat_of(prev.dir.file("dose.txt")).st_ino, inode);
  EXPECT_EQ(stat_of(prev.dir.file("dose.txt")).st_nlink, 2u);
  expect_no_leftovers(prev.dir.path(), "hard link");
}

TEST(Replacing, AReplacedFileKeepsItsOwnerGroupAndMode) {
  if (const std::string why = cannot_run_as_nobody(); !why.empty()) GTEST_SKIP() << why;
  const std::string expected = reference_run("12").files[1];
  // In the first case a plain new file would belong to root. In the second the user cannot give a
  // new file to root, so the owner survives only if the existing file is written.
  const struct {
    const char* what;
    std::string runner;
    uid_t owner;
    mode_t mode;
  } cases[] = {
      {"root replacing a file of another user", "", 65534, 0600},
      {"a user writing a file of root's that it may write", as_nobody, 0, 0666},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    chmod(dir.path().c_str(), 0777);
    dir.write("in.txt", input_text(fixture_items()));
    dir.write("pct.txt", "old percentiles\n");
    // The same number serves as user and group, which is why st_gid is compared with owner below.
    chown(dir.file("pct.txt").c_str(), c.owner, c.owner);
    chmod(dir.file("pct.txt").c_str(), c.mode);
    EXPECT_EQ(run_shell(dir, c.runner + "\"$PEAKRISK\" --seed 12 in.txt 1"), 0)
        << c.what << dir.read(".stderr");
    const struct stat st = stat_of(dir.file("pct.txt"));
    EXPECT_EQ(st.st_uid, c.owner) << c.what;
    EXPECT_EQ(st.st_gid, c.owner) << c.what;
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
    EXPECT_EQ(dir.read("pct.txt"), expected) << c.what;
    expect_no_leftovers(dir.path(), c.what);
  }
}

// Makes a directory read-only for the run: a read-only bind mount as root,
// whom permissions do not stop, else its mode; false where neither works.
bool make_read_only(const std::string& path) {
  if (geteuid() != 0) return chmod(path.c_str(), 0555) == 0;
  // Two calls are needed because Linux ignores the read-only flag while it creates a bind mount;
  // only the remount applies it.
  return mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
               nullptr) == 0;
}

// Undoes make_read_only and picks its branch by the same test of the user, so both must be called
// under the same effective user.
void make_writable(const std::string& path) {
  if (geteuid() != 0)
    chmod(path.c_str(), 0755);
  else
    umount(path.c_str());
}

TEST(AcrossDirectories, AFailureAtTheLastFilePutsBackEveryFileAlreadyReplaced) {
  // The three files in one directory (the dose-risk file hard-linked, so
  // written in place), the HTML report in a second one, which changes
  // between the set-up and the commit.
  enum class change { read_only, removed };
  // The two ways of make_read_only fail differently: a read-only mount gives EROFS, a directory
  // without write permission EACCES.
  const std::string read_only_reason =
      geteuid() == 0 ? "Read-only file system" : "Permission denied";
  const struct {
    const char* what;
    change how;
    bool earlier_page;  // the second directory holds a page of an earlier run
    std::string reason;
  } cases[] = {
      {"made read-only, holding an earlier page", change::read_only, true,
       read_only_reason},
      {"made read-only, the page new in it", change::read_only, false, read_only_reason},
      {"removed", change::removed, false, "No such file or directory"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    mkdir(dir.file("one").c_str(), 0755);
    mkdir(dir.file("two").c_str(), 0755);
    auto items = fixture_items();
    for (int k = 0; k < 3; ++k) items[1 + k] = "one/" + fixture_outputs[k];
    dir.write("in.txt", input_text(items));
    // The earlier run uses seed 11 and the later one 12, so a file that was replaced and not put
    // back would differ from the bytes saved in before.
    std::vector<std::string> args = {"--seed", "11", "in.txt", "1"};
    if (c.earlier_page) args.insert(args.begin(), {"--html", "two/page.html"});
    ASSERT_EQ(run_peakrisk(dir, args).status, 0) << c.what;
    ASSERT_EQ(
        link(dir.file("one/dose.txt").c_str(), dir.file("one/dose-link.txt").c_str()), 0);
    std::vector<std::string> names = {"one/dose.txt", "one/dose-link.txt", "one/pct.txt",
                                      "one/report.txt"};
    if (c.earlier_page) names.push_back("two/page.html");
    std::vector<std::string> before;
    for (const auto& name : names) before.push_back(dir.read(name));

    int feed = -1;
    // With 0 as the last argument the run stops at a prompt for Return, which holds it between its
    // set-up and its commit while the directory is changed. feed is the writing end of its input.
    const int pid = start_peakrisk(
        dir, {"--seed", "12", "--html", "two/page.html", "in.txt", "0"}, &feed);
    // Waits at most about 10 seconds (2000 times 5 ms) for the prompt. Changing the directory
    // earlier could make the set-up fail instead of the commit.
    for (int i = 0;
         i < 2000 && dir.read(".stdout").find("Return to Continue:") == std::string::npos;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bool changed = true;
    if (c.how == change::removed)
      std::filesystem::remove_all(dir.file("two"));
    else
      changed = make_read_only(dir.file("two"));
    EXPECT_EQ(write(feed, "\n\n", 2), 2);
    close(feed);
    const int status = wait_for_exit(pid);
    // Done before the skip and the assertions, any of which may leave the test, so that no mount
    // or read-only mode stays behind.
    if (c.how == change::read_only) make_writable(dir.file("two"));
    if (!changed) GTEST_SKIP() << "cannot make a directory read-only here";

    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.what;
    EXPECT_THAT(dir.read(".stderr"),
                HasSubstr("could not put the HTML report two/page.html in place: " +
                          c.reason + "\nno output file was changed\n"))
        << c.what;
    for (std::size_t k = 0; k < names.size(); ++k)
      EXPECT_EQ(dir.read(names[k]), before[k]) << c.what << ": " << names[k];
    // Putting the old bytes back must also keep the link: a count of 1 would mean that dose.txt
    // had become a separate file.
    EXPECT_EQ(stat_of(dir.file("one/dose.txt")).st_nlink, 2u) << c.what;
    expect_no_leftovers(dir.file("one"), c.what);
  }
}

TEST(StoppedRuns, ASignalIgnoredAtStartStaysIgnored) {
  const struct {
    const char* what;
    const char* start;
    const char* sig;
  } cases[] = {
      {"nohup and SIGHUP", "nohup \"$PEAKRISK\" --seed 3 in.txt 1 >out 2>err &", "HUP"},
      // A shell without job control starts its background jobs so.
      {"a script's background job and SIGINT",
       "\"$PEAKRISK\" --seed 3 in.txt 1 >out 2>err &", "INT"},
  };
  auto items = fixture_items();
  items[5] = "60000";
  for (const auto& c : cases) {
    previous_run prev(items);
    // Polls for a temporary file, up to 1000 times 0.01 s, so that the signal arrives while the
    // run is at work. The final wait returns the run's own exit status, so a run ended by the
    // signal would not give 0.
    const std::string script =
        std::string(c.start) +
        " p=$!; i=0; until ls -a | grep -q '[.]peakrisk-' || [ $i -ge 1000 ]; do sleep "
        "0.01; i=$((i+1)); done; kill -" +
        c.sig + " $p; wait $p";
    EXPECT_EQ(run_shell(prev.dir, script), 0) << c.what << prev.dir.read("err");
    EXPECT_EQ(prev.dir.read("err"), "") << c.what;
    EXPECT_THAT(prev.dir.read("out"), HasSubstr("Successful Completion")) << c.what;
    // Differing from the earlier run's file, the percentiles show that the signalled run went on
    // to put its outputs in place.
    EXPECT_NE(prev.dir.read("pct.txt"), prev.before.files[1]) << c.what;
    expect_no_leftovers(prev.dir.path(), c.what);
  }
}

// Matches the live temporaries of a run as well as the kept previous files, whose names contain
// .peakrisk-old-.
std::set<std::string> temporaries_in(const scratch_dir& dir) {
  std::set<std::string> names;
  for (const auto& name : dir_entries(dir.path()))
    if (name.find(".peakrisk-") != std::string::npos) names.insert(name);
  return names;
}

// Starts a long run and waits until its temporary files are there: the pid.
int start_long_run(const scratch_dir& dir, std::size_t temporaries_before) {
  const int pid = start_peakrisk(dir, {"in.txt", "1"});
  // A run adds three temporaries, one for each output. After about 10 seconds the wait gives up
  // and still returns the pid, so the caller has to check the count itself.
  for (int i = 0; i < 2000 && temporaries_in(dir).size() < temporaries_before + 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return pid;
}

TEST(StoppedRuns, TheTemporaryFilesOfAKilledRunGoWithTheNextRunOnTheSameNames) {
  previous_run prev(long_items());
  // What a run killed while it put its files in place would leave: the
  // previous file, kept.
  prev.dir.write(".pct.txt.peakrisk-old-AbC123", "kept\n");
  // The count passed is what is already there: 1 kept file, then 4 with this run's three, and 7
  // once the second run has added its own.
  const int running = start_long_run(prev.dir, 1);
  const std::set<std::string> live = temporaries_in(prev.dir);
  const int killed = start_long_run(prev.dir, 4);
  // SIGKILL cannot be caught, so the run has no chance to remove its files. Waiting for it
  // afterwards makes sure that the process is gone before the next run looks for leftovers.
  kill(killed, SIGKILL);
  wait_for_exit(killed);
  ASSERT_EQ(temporaries_in(prev.dir).size(), 7u);

  prev.dir.write("short.txt", input_text(fixture_items()));
  EXPECT_EQ(run_peakrisk(prev.dir, {"--seed", "5", "short.txt", "1"}).status, 0);
  // live holds the kept file and the three temporaries of the run still going, so the cleanup has
  // to tell a dead run's files from a living one's.
  EXPECT_EQ(temporaries_in(prev.dir), live);  // the killed run's gone, the rest kept
  kill(running, SIGTERM);
  wait_for_exit(running);
}

TEST(Names, AnOutputNameAsLongAsTheDirectoryTakes) {
  // At 255 bytes nothing can be added to the name, so a temporary name made by extending it would
  // be refused by the file system.
  const std::string longest = std::string(251, 'n') + ".txt";  // 255 bytes
  const snapshot reference = reference_run("6");
  scratch_dir dir;
  auto items = fixture_items();
  items[1] = longest;
  dir.write("in.txt", input_text(items));
  // The first round creates the file and the second replaces it, so both ways meet the longest
  // name.
  for (const char* round : {"new", "replaced"}) {
    const run_result r = run_peakrisk(dir, {"--seed", "6", "in.txt", "1"});
    EXPECT_EQ(r.status, 0) << round << r.err;
    EXPECT_EQ(dir.read(longest), reference.files[0]) << round;
    expect_no_leftovers(dir.path(), round);
  }
  // One byte more, 256, must be refused with the old files unchanged, and before the console gets
  // as far as Sorting.
  items[1] = longest + "x";
  dir.write("in.txt", input_text(items));
  const run_result r = run_peakrisk(dir, {"--seed", "6", "in.txt", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, unchanged_text("Opps.  Could not open Output file\n" + items[1] +
                                  " (input item 2): File name too long"));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Sorting")));
}

}  // namespace
