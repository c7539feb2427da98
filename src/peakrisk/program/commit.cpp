#include "peakrisk/program/commit.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <thread>
#include <vector>

#include "peakrisk/numeric/fatal.hpp"

namespace peakrisk {

namespace {

namespace fs = std::filesystem;

using route = output_entry::route;
using entry = output_entry;

constexpr int max_outputs = 16;
constexpr int max_folders = 16;
constexpr int max_signal = 65;

// What a signal handler must reach, and so the one state of the program at
// namespace scope: a handler receives no argument, and may only read what
// is already in place. It holds copies, published for the handlers: the
// temporary paths as C strings that stay put until the commit (published
// by their count), whether the commit is done, whether a failure says that
// no output changed, the note that says so (its text published by the
// pointer), each signal's message, and the signals that wait during the
// commit. Only the main thread writes it, before it publishes.
struct guard_state {
  const char* temp_paths[max_outputs] = {};
  std::atomic<int> n_temps{0};
  const char* made_folders[max_folders] = {};  // outermost first
  std::atomic<int> n_folders{0};
  std::atomic<bool> committed{false};
  std::atomic<bool> announce{false};
  std::string note = "no output file was changed";
  std::atomic<const char*> note_text{nullptr};
  char signal_messages[max_signal][96] = {};
  sigset_t waiting_signals{};
};
guard_state guard;

// The suffixes of a temporary file and of a kept previous file.
constexpr const char* temp_marker = ".peakrisk-";
constexpr const char* backup_marker = "old-";
constexpr std::size_t random_chars = 6;  // as mkstemp's XXXXXX

// Every catchable signal whose default action ends the process; the
// asynchronous ones wait during the commit, the faults cannot.
const int asynchronous_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
const int fault_signals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

std::string parent_of(const std::string& path) {
  const std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? std::string(".") : parent;
}

std::string base_of(const std::string& path) {
  return fs::path(path).filename().string();
}

// Async-signal-safe: the temporary files, then the folders made for them,
// innermost first (rmdir leaves one that holds anything else).
void remove_temporaries() {
  const int n = guard.n_temps.exchange(0);
  for (int i = 0; i < n; ++i) unlink(guard.temp_paths[i]);
  for (int i = guard.n_folders.exchange(0); i-- > 0;) rmdir(guard.made_folders[i]);
}

void write_all(int fd, const char* text) {
  for (std::size_t left = std::strlen(text); left > 0;) {
    const ssize_t n = write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void publish_note(const output_set& set) {
  guard.note_text.store(nullptr);  // a handler meanwhile says the plain note
  std::string devices, descriptors;
  for (const entry& e : set.entries) {
    if (e.how != route::direct) continue;
    std::string& list = e.descriptor >= 0 ? descriptors : devices;
    list += (list.empty() ? "" : ", ") + e.name;
  }
  std::string& note = guard.note;
  note = "no output file was changed";
  if (!devices.empty() || !descriptors.empty()) {
    note += " (written directly";
    if (!devices.empty()) note += ", as not a regular file: " + devices;
    if (!descriptors.empty())
      note += std::string(devices.empty() ? "," : ";") +
              " through an open descriptor: " + descriptors;
    note += ")";
  }
  guard.note_text.store(note.c_str());
}

void on_fatal() {
  remove_temporaries();
  if (guard.announce.load() && !guard.committed.load())
    std::fprintf(stderr, "%s\n", guard.note.c_str());
}

// The message a stopping signal gives, made before any signal can come.
void make_signal_message(int sig) {
  const char* described = "";
  if (sig == SIGINT) described = " (interrupt)";
  if (sig == SIGHUP) described = " (the terminal went away)";
  if (sig == SIGXCPU) described = " (the CPU time limit)";
  if (sig == SIGXFSZ) described = " (the file size limit)";
  char name[32];
  if (const char* abbrev = sigabbrev_np(sig))
    std::snprintf(name, sizeof name, "SIG%s", abbrev);
  else
    std::snprintf(name, sizeof name, "SIGRTMIN+%d", sig - SIGRTMIN);
  std::snprintf(guard.signal_messages[sig], sizeof guard.signal_messages[sig],
                "\npeakrisk: stopped by %s%s; ", name, described);
}

// Only async-signal-safe calls: unlink, write, sigaction, raise,
// pthread_sigmask.
void on_signal(int sig) {
  remove_temporaries();
  write_all(STDERR_FILENO, guard.signal_messages[sig]);
  const char* text = guard.note_text.load();
  write_all(STDERR_FILENO, text != nullptr ? text : "no output file was changed");
  write_all(STDERR_FILENO, "\n");
  // The default action ends the process as killed by the signal, which the
  // shell shows as status 128 + the signal number.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  std::raise(sig);
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, sig);
  pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
}

// Takes over sig where it has its default action: one ignored (SIGHUP under
// nohup) or handled by what started the process stays as it is.
void guard_signal(int sig, sigset_t* guarded) {
  struct sigaction old {};
  if (sig <= 0 || sig >= max_signal || sigaction(sig, nullptr, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
  make_signal_message(sig);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  if (sigaction(sig, &action, nullptr) == 0 && guarded != nullptr)
    sigaddset(guarded, sig);
}

void on_terminate() {
  remove_temporaries();
  std::fprintf(stderr, "\npeakrisk: internal failure");
  if (const std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      std::fprintf(stderr, " (%s)", x.what());
    } catch (...) {
    }
  }
  if (!guard.committed.load()) std::fprintf(stderr, "; %s", guard.note.c_str());
  std::fprintf(stderr, "\n");
  std::signal(SIGABRT, SIG_DFL);  // said already
  std::abort();
}

failure open_failure(const std::string& name, const std::string& source, int error) {
  return failure{"Opps.  Could not open Output file\n" + name + " (" + source +
                 "): " + std::strerror(error)};
}

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string temporary_directory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// The longest file name the directory takes.
long longest_name(const std::string& dir) {
  const long longest = pathconf(dir.c_str(), _PC_NAME_MAX);
  return longest > 0 ? longest : NAME_MAX;
}

// What every temporary file and kept previous file of base in dir is named
// from: ".<base>.peakrisk-", base cut where the longest name made from it (a
// kept file's, "old-" and six characters more) would not fit the directory.
std::string name_prefix(const std::string& dir, const std::string& base) {
  const long longest = longest_name(dir);
  const std::size_t added =
      1 + std::strlen(temp_marker) + std::strlen(backup_marker) + random_chars;
  const std::size_t room = static_cast<std::size_t>(longest) > added
                               ? static_cast<std::size_t>(longest) - added
                               : 1;
  return "." + base.substr(0, room) + temp_marker;
}

// The characters of the random part of a name, as mkstemp draws them.
constexpr char name_letters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six characters for a new name.
std::string random_suffix() {
  unsigned char bytes[random_chars];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
    for (std::size_t i = 0; i < random_chars; ++i)
      bytes[i] = static_cast<unsigned char>((t >> (8 * i)) ^ getpid());
  }
  std::string s;
  for (unsigned char b : bytes) s += name_letters[b % (sizeof name_letters - 1)];
  return s;
}

// An exclusive lock that every run takes on a directory before it changes
// what another run may look at in it; the descriptor that holds it, or -1
// where the directory cannot be opened or locked (the run goes on without).
// A lock held long (another run stopped while it commits) is noted once.
int lock_directory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  for (int waited = 0; flock(fd, LOCK_EX | LOCK_NB) != 0; ++waited) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      close(fd);
      return -1;
    }
    if (waited == 100) {
      std::fprintf(stderr, "waiting for another run to put its files in place in %s\n",
                   dir.c_str());
      while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) {
          close(fd);
          return -1;
        }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fd;
}

void unlock_directory(int fd) {
  if (fd >= 0) close(fd);
}

// Removes the temporary files under prefix in dir that no run holds, which
// only a killed run leaves; ours alone, and never a kept target. The caller
// holds the directory's lock, under which every run creates and locks its
// temporary files.
void remove_stale_temporaries(const std::string& dir, const std::string& prefix) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* item = readdir(d)) {
    const std::string name = item->d_name;
    if (name.size() != prefix.size() + random_chars || !name.starts_with(prefix) ||
        name.find_first_not_of(name_letters, prefix.size()) != std::string::npos)
      continue;
    const int fd =
        openat(dirfd(d), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(dirfd(d), name.c_str(), 0);
    close(fd);
  }
  closedir(d);
}

// A new file under prefix + tail in dir (tail ends in XXXXXX), locked for as
// long as this run holds it open: its descriptor, or -1 with errno set.
int create_locked(const std::string& dir, const std::string& prefix, const char* tail,
                  std::string* path) {
  std::string pattern = dir + "/" + prefix + tail;
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  flock(fd, LOCK_EX | LOCK_NB);  // new: no other run can hold it yet
  *path = pattern;
  return fd;
}

// The temporary file for base in dir, after the removal of those a killed
// run left there: its descriptor, or -1 with errno set.
int make_temporary(const std::string& dir, const std::string& base, std::string* path) {
  const std::string prefix = name_prefix(dir, base);
  const int lock = lock_directory(dir);
  remove_stale_temporaries(dir, prefix);
  const int fd = create_locked(dir, prefix, "XXXXXX", path);
  const int error = errno;
  unlock_directory(lock);
  errno = error;
  return fd;
}

// Gives the temporary file the owner and group of the target it replaces;
// false where the program may not.
bool give_owner(int fd, const struct stat& target) {
  struct stat own;
  if (fstat(fd, &own) != 0) return false;
  if (own.st_uid == target.st_uid && own.st_gid == target.st_gid) return true;
  return fchown(fd, target.st_uid, target.st_gid) == 0;
}

// The descriptor a path names in the process's own descriptor directory
// (/proc/self/fd/N, which /dev/fd/N and /dev/stdout lead to), or -1.
int named_descriptor(const std::string& path) {
  const std::string leaf = base_of(path);
  if (leaf.empty() || leaf.size() > 9 ||
      leaf.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  struct stat dir, own;
  if (stat(parent_of(path).c_str(), &dir) != 0) return -1;
  for (const char* fds : {"/proc/self/fd", "/proc/thread-self/fd"})
    if (stat(fds, &own) == 0 && own.st_dev == dir.st_dev && own.st_ino == dir.st_ino)
      return std::atoi(leaf.c_str());
  return -1;
}

// A descriptor this run opened itself (a temporary file) is no output.
bool ours(const output_set& set, int fd) {
  for (const entry& e : set.entries)
    if (e.held == fd || (e.stream != nullptr && fileno(e.stream) == fd)) return true;
  return false;
}

// Errors are errno values, 0 for none, each read right after the call that
// failed.
int error_of(bool ok) {
  return ok ? 0 : errno;
}

// Copies length bytes from the start of in over the start of out.
int copy_bytes(int in, int out, off_t length) {
  char buf[1 << 16];
  for (off_t at = 0; at < length;) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(length - at, sizeof buf));
    const ssize_t n = pread(in, buf, want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // shorter than it was a moment ago
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = pwrite(out, buf + done, static_cast<std::size_t>(n - done), at);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += w;
      at += w;
    }
  }
  return 0;
}

// Makes room in the file for length bytes before any is written, so that
// writing them takes no new space; a failure leaves the file as it was.
int reserve(int fd, off_t length, off_t old_size) {
  if (length == 0) return 0;
  const int error = posix_fallocate(fd, 0, length);
  // A partial reservation may have grown the file: its old length again.
  if (error != 0 && ftruncate(fd, old_size) != 0) {
    // Then only zeros beyond the old bytes remain.
  }
  return error;
}

// A copy of the length bytes of from, new in dir as a kept previous file
// (".<base>.peakrisk-old-XXXXXX", with the given permissions): its path, or
// errno.
int copy_to_new(int from, off_t length, mode_t mode, const std::string& dir,
                const std::string& base, std::string* path) {
  const int fd = create_locked(dir, name_prefix(dir, base), "old-XXXXXX", path);
  if (fd < 0) return errno;
  int error = copy_bytes(from, fd, length);
  if (error == 0) error = error_of(fchmod(fd, mode) == 0 && fsync(fd) == 0);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlink(path->c_str());
    path->clear();
  }
  return error;
}

// A hard link of target beside it, ".<base>.peakrisk-old-XXXXXX": its path,
// or errno.
int link_beside(const std::string& target, std::string* path) {
  const std::string dir = parent_of(target);
  const std::string stem = dir + "/" + name_prefix(dir, base_of(target)) + backup_marker;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    *path = stem + random_suffix();
    error = error_of(link(target.c_str(), path->c_str()) == 0);
  }
  if (error != 0) path->clear();
  return error;
}

// Keeps what e's target holds now, so that it can be put back: a hard link
// beside a target to be renamed over (a copy where the file system has no
// links), a copy beside the temporary file of one written in place.
int keep_previous(entry& e) {
  if (e.how == route::copied) {
    e.in_place = open(e.target.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st;
    if (e.in_place < 0 || fstat(e.in_place, &st) != 0) return errno;
    e.old_size = st.st_size;
    return copy_to_new(e.in_place, e.old_size, 0600, parent_of(e.temp), base_of(e.target),
                       &e.backup);
  }
  struct stat st;
  if (stat(e.target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  const int linked = link_beside(e.target, &e.backup);
  if (linked == 0) return 0;
  const int from = open(e.target.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return linked;
  const int copied = copy_to_new(from, st.st_size, st.st_mode & 07777,
                                 parent_of(e.target), base_of(e.target), &e.backup);
  close(from);
  return copied != 0 ? linked : 0;
}

// Puts e's new contents in place.
int place(entry& e) {
  if (e.how == route::renamed) {
    const int error = error_of(std::rename(e.temp.c_str(), e.target.c_str()) == 0);
    e.changed = error == 0;
    return error;
  }
  struct stat st;
  if (fstat(e.held, &st) != 0) return errno;
  e.new_size = st.st_size;
  if (const int error = reserve(e.in_place, e.new_size, e.old_size)) return error;
  e.changed = true;
  return copy_bytes(e.held, e.in_place, e.new_size);
}

// What is left of a file written in place once every output is: its end.
int finish(const entry& e) {
  if (e.how != route::copied) return 0;
  return error_of(ftruncate(e.in_place, e.new_size) == 0 && fsync(e.in_place) == 0);
}

// Puts e's previous target back; false where it cannot, and the kept file
// then stays where the message says.
bool restore(entry& e) {
  if (e.how == route::renamed) {
    if (e.backup.empty()) return unlink(e.target.c_str()) == 0;
    if (std::rename(e.backup.c_str(), e.target.c_str()) != 0) return false;
    e.backup.clear();
    return true;
  }
  const int from = open(e.backup.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = from >= 0 && copy_bytes(from, e.in_place, e.old_size) == 0 &&
            ftruncate(e.in_place, e.old_size) == 0 && fsync(e.in_place) == 0;
  if (from >= 0) close(from);
  return ok;
}

// The lock of every directory that the commit changes, taken in the order of
// their identities, so that runs that share some never wait for each other
// in a circle.
std::vector<int> lock_directories(const output_set& set) {
  struct dir {
    dev_t device;
    ino_t inode;
    std::string path;
  };
  std::vector<dir> dirs;
  for (const entry& e : set.entries) {
    if (e.how == route::direct) continue;
    for (const std::string& path : {parent_of(e.target), parent_of(e.temp)}) {
      struct stat st;
      if (stat(path.c_str(), &st) == 0) dirs.push_back({st.st_dev, st.st_ino, path});
    }
  }
  auto key = [](const dir& d) { return std::pair(d.device, d.inode); };
  std::sort(dirs.begin(), dirs.end(),
            [&](const dir& a, const dir& b) { return key(a) < key(b); });
  dirs.erase(std::unique(dirs.begin(), dirs.end(),
                         [&](const dir& a, const dir& b) { return key(a) == key(b); }),
             dirs.end());
  std::vector<int> locks;
  for (const dir& d : dirs) locks.push_back(lock_directory(d.path));
  return locks;
}

// Closes what the commit held open and lets the other runs go on.
void release(output_set& set, const std::vector<int>& locks) {
  for (entry& e : set.entries) {
    for (int* fd : {&e.held, &e.in_place})
      if (*fd >= 0) {
        close(*fd);
        *fd = -1;
      }
  }
  for (int fd : locks) unlock_directory(fd);
}

// A failure of the commit at e: every output already changed is put back,
// in reverse order, the temporary files and kept previous files go, and the
// failure says what is left.
failure fail_commit(output_set& set, const entry& failed, int error,
                    const std::vector<int>& locks) {
  std::string unrestored;
  for (auto e = set.entries.rbegin(); e != set.entries.rend(); ++e) {
    if (e->how == route::direct) continue;
    if (e->how == route::copied || !e->changed) unlink(e->temp.c_str());
    if (e->changed && !restore(*e)) {
      unrestored += (unrestored.empty() ? "" : ", ") + e->name;
      if (!e->backup.empty())
        unrestored += " (its previous file is kept as " + e->backup + ")";
    } else if (!e->backup.empty()) {
      unlink(e->backup.c_str());
    }
  }
  release(set, locks);
  guard.committed.store(true);
  const failure f{"could not put the " + failed.what + " " + failed.name +
                  " in place: " + std::strerror(error) +
                  (unrestored.empty() ? "\nno output file was changed"
                                      : "\nalready replaced: " + unrestored)};
  set.entries.clear();
  return f;
}

constexpr const char* mid_commit_note =
    "the output files were being put in place: a replaced file's previous contents "
    "are kept beside it as .NAME.peakrisk-old-XXXXXX";

}  // namespace

output_target resolve_output(const std::string& name) {
  output_target t;
  std::string path = name;
  for (int hops = 0;; ++hops) {
    // The process's own descriptors, reached through their magic links:
    // what the descriptor is open on, as it is open.
    if (const int fd = named_descriptor(path); fd >= 0) {
      struct stat st;
      t.path = path;
      t.descriptor = fd;
      if (fstat(fd, &st) != 0) {
        t.error = EBADF;
        return t;
      }
      t.exists = true;
      t.device = st.st_dev;
      t.inode = st.st_ino;
      return t;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      t.regular = true;  // nothing there yet; creating it is the open's business
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      t.exists = true;
      t.regular = S_ISREG(st.st_mode);
      t.device = st.st_dev;
      t.inode = st.st_ino;
      break;
    }
    if (hops == 40) {
      t.error = ELOOP;
      break;
    }
    std::string link(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) {
      t.error = errno;
      break;
    }
    link.resize(static_cast<std::size_t>(n));
    path = link[0] == '/' ? link : parent_of(path) + "/" + link;
  }
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
  t.path = ec ? path : canonical.string();
  return t;
}

bool same_target(const output_target& a, const output_target& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return a.path == b.path;
}

std::vector<int> stopping_signals() {
  std::vector<int> signals(std::begin(asynchronous_signals),
                           std::end(asynchronous_signals));
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}

void install_output_guards() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor: this one.
      const int opened = open("/dev/null", O_RDWR);
      if (opened != fd && opened >= 0) close(opened);
    }
  std::signal(SIGPIPE, SIG_IGN);
  sigemptyset(&guard.waiting_signals);
  for (int sig : stopping_signals()) guard_signal(sig, &guard.waiting_signals);
  for (int sig : fault_signals) guard_signal(sig, nullptr);
  publish_note(output_set{});
  set_fatal_epilogue(on_fatal);
  std::atexit(remove_temporaries);
  std::set_terminate(on_terminate);
}

void announce_unchanged_outputs() {
  guard.announce.store(true);
}

namespace {

// The guarded signals wait while it lives: a temporary file made in that
// time is known to the handlers before one can run.
struct signals_waiting {
  sigset_t before;
  signals_waiting() { pthread_sigmask(SIG_BLOCK, &guard.waiting_signals, &before); }
  ~signals_waiting() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
  signals_waiting(const signals_waiting&) = delete;
  signals_waiting& operator=(const signals_waiting&) = delete;
};

// Flushes out; a write or flush error is the failure, by name.
step_result check_written(std::FILE* out, const entry& e) {
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    const int error = errno;
    return failure{"could not write the " + e.what + " " + e.name + "\n" +
                   std::strerror(error)};
  }
#if defined(SYNC_FILE_RANGE_WRITE)
  // A file checked here is complete: its writing to disk starts now, while
  // the run goes on, and the sync of the commit finds less to wait for. Only
  // a start: the commit's fsync is what makes it durable, and reports errors.
  if (e.how != route::direct) sync_file_range(fileno(out), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  return std::nullopt;
}

}  // namespace

output_set::~output_set() {
  // Not committed: what was begun goes, as a failure or a stop leaves it.
  for (entry& e : entries) {
    if (e.stream != nullptr) std::fclose(e.stream);
    if (e.held >= 0) close(e.held);
    if (e.how != route::direct && !e.temp.empty()) unlink(e.temp.c_str());
  }
  if (!entries.empty()) guard.n_temps.store(0);
  for (auto f = made_folders.rbegin(); f != made_folders.rend(); ++f) rmdir(f->c_str());
  if (!made_folders.empty()) guard.n_folders.store(0);
}

void keep_made_folder(output_set& set, const std::string& path) {
  set.made_folders.push_back(path);
  const int n = guard.n_folders.load();
  if (n == max_folders) return;  // more than any run makes: left, never wrongly removed
  guard.made_folders[n] = strdup(path.c_str());  // kept for the process's life
  guard.n_folders.store(n + 1);
}

outcome<std::size_t> open_output(output_set& set, const std::string& name,
                                 const char* what, const std::string& source) {
  const signals_waiting held;
  const output_target t = resolve_output(name);
  if (t.error != 0) return open_failure(name, source, t.error);
  entry e;
  e.what = what;
  e.name = name;
  e.target = t.path;
  if (t.descriptor >= 0) {
    // Written through a copy of the descriptor: appending where it appends,
    // at its offset otherwise, never truncated.
    e.how = route::direct;
    e.descriptor = t.descriptor;
    const int flags = fcntl(t.descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || ours(set, t.descriptor))
      return open_failure(name, source, EBADF);
    const int fd = fcntl(t.descriptor, F_DUPFD_CLOEXEC, 3);
    if (fd < 0 || (e.stream = fdopen(fd, "w")) == nullptr) {
      const int error = errno;
      if (fd >= 0) close(fd);
      return open_failure(name, source, error);
    }
  } else if (!t.regular) {
    struct stat st;
    if (stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return open_failure(name, source, EISDIR);
    e.how = route::direct;
    e.stream = std::fopen(name.c_str(), "w");
    if (e.stream == nullptr) return open_failure(name, source, errno);
  } else {
    struct stat st {};
    const bool exists = t.exists && stat(t.path.c_str(), &st) == 0;
    const bool writable = exists && access(t.path.c_str(), W_OK) == 0;
    // Too long a name fails now, not once the run is done.
    if (base_of(t.path).size() >
        static_cast<std::size_t>(longest_name(parent_of(t.path))))
      return open_failure(name, source, ENAMETOOLONG);
    int fd = make_temporary(parent_of(t.path), base_of(t.path), &e.temp);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS) && writable) {
      // A writable file in a directory that is not: the new contents wait in
      // the temporary directory and are written over it once the run has
      // succeeded.
      e.how = route::copied;
      fd = make_temporary(temporary_directory(), base_of(t.path), &e.temp);
    }
    if (fd < 0) return open_failure(name, source, errno);
    if (e.how == route::renamed && exists) {
      // Every hard link sees the new contents, and a file keeps an owner the
      // program cannot give a new one: such a file is written in place.
      const bool linked = st.st_nlink > 1;
      const bool owned = !linked && give_owner(fd, st);
      if (writable && (linked || !owned)) e.how = route::copied;
    }
    const mode_t mode = exists ? st.st_mode & 07777 : new_file_mode();
    e.held = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (e.held < 0 || (e.how == route::renamed && fchmod(fd, mode) != 0) ||
        (e.stream = fdopen(fd, "w")) == nullptr) {
      const int error = errno;
      close(fd);
      if (e.held >= 0) close(e.held);
      unlink(e.temp.c_str());
      return open_failure(name, source, error);
    }
  }
  if (e.how != route::direct) {
    const int n = guard.n_temps.load();
    if (n == max_outputs) {
      std::fclose(e.stream);
      close(e.held);
      unlink(e.temp.c_str());
      return failure{"too many output files"};
    }
    guard.temp_paths[n] = strdup(e.temp.c_str());  // kept for the process's life
    guard.n_temps.store(n + 1);
  }
  set.entries.push_back(e);
  publish_note(set);
  return set.entries.size() - 1;
}

step_result write_output(output_set& set, std::size_t at, const std::string& bytes) {
  entry& e = set.entries[at];
  // Through a descriptor that the console may share: what the console has
  // said comes first.
  if (e.descriptor >= 0) std::fflush(stdout);
  std::fwrite(bytes.data(), 1, bytes.size(), e.stream);
  return check_written(e.stream, e);
}

step_result commit_outputs(output_set& set) {
  for (entry& e : set.entries) {
    if (step_result f = check_written(e.stream, e)) return f;
    const int synced =
        e.how == route::direct ? 0 : error_of(fsync(fileno(e.stream)) == 0);
    const int closed = error_of(std::fclose(e.stream) == 0);
    e.stream = nullptr;
    if (synced != 0 || closed != 0)
      return failure{"could not write the " + e.what + " " + e.name + "\n" +
                     std::strerror(synced != 0 ? synced : closed)};
  }

  // Until the locks are held nothing has changed, and a signal still stops
  // the run. Once the first target is replaced a stopped run could no longer
  // say that nothing changed: from there the signals wait, and the run ends
  // as it would.
  const std::vector<int> locks = lock_directories(set);
  pthread_sigmask(SIG_BLOCK, &guard.waiting_signals, nullptr);
  guard.n_temps.store(0);  // from here the commit removes what it leaves
  guard.n_folders.store(0);
  guard.note_text.store(mid_commit_note);
  guard.note = mid_commit_note;  // what a failure in the commit would otherwise claim

  for (entry& e : set.entries)
    if (e.how != route::direct)
      if (const int error = keep_previous(e)) return fail_commit(set, e, error, locks);
  for (entry& e : set.entries)
    if (e.how != route::direct)
      if (const int error = place(e)) return fail_commit(set, e, error, locks);
  for (entry& e : set.entries)
    if (const int error = finish(e)) return fail_commit(set, e, error, locks);
  for (entry& e : set.entries) {
    if (!e.backup.empty()) unlink(e.backup.c_str());
    if (e.how == route::copied) unlink(e.temp.c_str());
  }
  guard.committed.store(true);
  // The renames are on disk once their directories are, each synced once.
  std::vector<std::string> synced;
  for (const entry& e : set.entries) {
    if (e.how != route::renamed) continue;
    const std::string parent = parent_of(e.target);
    if (std::find(synced.begin(), synced.end(), parent) != synced.end()) continue;
    synced.push_back(parent);
    const int dir = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  release(set, locks);
  set.entries.clear();
  set.made_folders.clear();
  return std::nullopt;
}

}  // namespace peakrisk
