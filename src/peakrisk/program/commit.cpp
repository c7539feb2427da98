#include "peakrisk/program/commit.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "peakrisk/numeric/fatal.hpp"

namespace peakrisk {

namespace {

namespace fs = std::filesystem;

// How an output reaches its target.
enum class route {
  renamed,  // a temporary file beside the target, renamed onto it
  copied,   // a temporary file elsewhere, copied into the target at the end
  direct,   // the target itself (not a regular file)
};

struct entry {
  std::string what, name, target, temp;
  route how = route::renamed;
  std::FILE* stream = nullptr;
};

std::vector<entry> outputs;  // the main thread's, in the order opened

// What a signal handler may read: the temporary paths as C strings that stay
// put until the commit, published by the count, and the note on what a
// stopped run leaves. Only the main thread writes them, before it publishes.
constexpr int max_outputs = 16;
const char* temp_paths[max_outputs];
std::atomic<int> n_temps{0};
std::atomic<bool> committed{false};
bool announce = false;
std::string note = "no output file was changed";
std::atomic<const char*> note_text{nullptr};

std::string parent_of(const std::string& path) {
  const std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? std::string(".") : parent;
}

// Async-signal-safe.
void remove_temporaries() {
  const int n = n_temps.exchange(0);
  for (int i = 0; i < n; ++i) unlink(temp_paths[i]);
}

void write_all(int fd, const char* text) {
  for (std::size_t left = std::strlen(text); left > 0;) {
    const ssize_t n = write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void publish_note() {
  std::vector<std::string> direct;
  for (const entry& e : outputs)
    if (e.how == route::direct) direct.push_back(e.name);
  note = "no output file was changed";
  for (std::size_t i = 0; i < direct.size(); ++i)
    note += (i == 0 ? " (written directly, as not a regular file: " : ", ") + direct[i];
  if (!direct.empty()) note += ")";
  note_text.store(note.c_str());
}

void on_fatal() {
  remove_temporaries();
  if (announce && !committed.load()) std::fprintf(stderr, "%s\n", note.c_str());
}

const char* signal_message(int sig) {
  switch (sig) {
    case SIGINT:
      return "\npeakrisk: stopped by SIGINT (interrupt); ";
    case SIGTERM:
      return "\npeakrisk: stopped by SIGTERM; ";
    default:
      return "\npeakrisk: stopped by SIGHUP (the terminal went away); ";
  }
}

// Only async-signal-safe calls: unlink, write, signal, raise.
void on_signal(int sig) {
  remove_temporaries();
  write_all(STDERR_FILENO, signal_message(sig));
  const char* text = note_text.load();
  write_all(STDERR_FILENO, text != nullptr ? text : "no output file was changed");
  write_all(STDERR_FILENO, "\n");
  // The default action ends the process as killed by the signal, which the
  // shell shows as status 128 + the signal number.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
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
  if (!committed.load()) std::fprintf(stderr, "; %s", note.c_str());
  std::fprintf(stderr, "\n");
  std::abort();
}

[[noreturn]] void open_failure(const std::string& name, const std::string& source,
                               int error) {
  fatal_error("Opps.  Could not open Output file\n" + name + " (" + source +
              "): " + std::strerror(error));
}

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A temporary file in dir for base; -1 with errno set on failure.
int make_temporary(const std::string& dir, const std::string& base, std::string* path) {
  std::string pattern = dir + "/." + base + ".peakrisk-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd >= 0) *path = pattern;
  return fd;
}

void copy_into(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY);
  const int out = open(to.c_str(), O_WRONLY | O_TRUNC);
  bool ok = in >= 0 && out >= 0;
  char buf[1 << 16];
  while (ok) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) break;
    ok = n > 0;
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = write(out, buf + done, static_cast<std::size_t>(n - done));
      ok = w > 0;
      done += w;
    }
  }
  const int error = errno;
  ok = ok && fsync(out) == 0;
  if (in >= 0) close(in);
  if (out >= 0 && close(out) != 0) ok = false;
  if (!ok) {
    errno = error;
    throw std::system_error(errno, std::generic_category());
  }
}

}  // namespace

output_target resolve_output(const std::string& name) {
  output_target t;
  std::string path = name;
  for (int hops = 0;; ++hops) {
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

void install_output_guards() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor: this one.
      const int opened = open("/dev/null", O_RDWR);
      if (opened != fd && opened >= 0) close(opened);
    }
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  publish_note();
  set_fatal_epilogue(on_fatal);
  std::atexit(remove_temporaries);
  std::set_terminate(on_terminate);
}

void announce_unchanged_outputs() {
  announce = true;
}

std::FILE* open_output(const std::string& name, const char* what,
                       const std::string& source) {
  const output_target t = resolve_output(name);
  if (t.error != 0) open_failure(name, source, t.error);
  entry e{what, name, t.path, "", route::renamed, nullptr};
  if (!t.regular) {
    struct stat st;
    if (stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      open_failure(name, source, EISDIR);
    e.how = route::direct;
    e.stream = std::fopen(name.c_str(), "w");
    if (e.stream == nullptr) open_failure(name, source, errno);
  } else {
    mode_t mode = new_file_mode();
    struct stat st;
    if (t.exists && stat(t.path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    const fs::path target(t.path);
    int fd = make_temporary(parent_of(t.path), target.filename().string(), &e.temp);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS) && t.exists &&
        access(t.path.c_str(), W_OK) == 0) {
      // A writable file in a directory that is not: the new contents wait in
      // the temporary directory and are copied in once the run has succeeded.
      e.how = route::copied;
      const char* tmp = std::getenv("TMPDIR");
      fd = make_temporary(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp",
                          target.filename().string(), &e.temp);
    }
    if (fd < 0) open_failure(name, source, errno);
    if (fchmod(fd, mode) != 0 || (e.stream = fdopen(fd, "w")) == nullptr) {
      const int error = errno;
      close(fd);
      unlink(e.temp.c_str());
      open_failure(name, source, error);
    }
  }
  outputs.push_back(e);
  if (e.how != route::direct) {
    const int n = n_temps.load();
    if (n == max_outputs) fatal_error("too many output files");
    temp_paths[n] = strdup(e.temp.c_str());  // kept for the process's life
    n_temps.store(n + 1);
  }
  publish_note();
  return e.stream;
}

void check_written(std::FILE* out, const char* what, const std::string& name) {
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    const int error = errno;
    fatal_error(std::string("could not write the ") + what + " " + name + "\n" +
                std::strerror(error));
  }
#if defined(SYNC_FILE_RANGE_WRITE)
  // A file checked here is complete: its writing to disk starts now, while
  // the run goes on, and the sync of the commit finds less to wait for. Only
  // a start: the commit's fsync is what makes it durable, and reports errors.
  for (const entry& e : outputs)
    if (e.stream == out && e.how != route::direct)
      sync_file_range(fileno(out), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void write_output(std::FILE* out, const std::string& bytes, const char* what,
                  const std::string& name) {
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  check_written(out, what, name);
}

void commit_outputs() {
  // Once the first target is replaced a stopped run could no longer say that
  // nothing changed: from here the signals wait, and the run ends as it would.
  sigset_t stop;
  sigemptyset(&stop);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, sig);
  sigprocmask(SIG_BLOCK, &stop, nullptr);

  for (entry& e : outputs) {
    check_written(e.stream, e.what.c_str(), e.name);
    const bool synced = e.how == route::direct || fsync(fileno(e.stream)) == 0;
    const int error = errno;
    if (std::fclose(e.stream) != 0 || !synced)
      fatal_error("could not write the " + e.what + " " + e.name + "\n" +
                  std::strerror(synced ? errno : error));
    e.stream = nullptr;
  }

  std::string replaced;
  for (const entry& e : outputs) {
    if (e.how == route::direct) continue;
    int error = 0;
    if (e.how == route::renamed) {
      if (std::rename(e.temp.c_str(), e.target.c_str()) != 0) error = errno;
    } else {
      try {
        copy_into(e.temp, e.target);
        unlink(e.temp.c_str());
      } catch (const std::system_error& x) {
        error = x.code().value();
      }
    }
    if (error != 0) {
      remove_temporaries();
      committed.store(true);
      fatal_error("could not put the " + e.what + " " + e.name +
                  " in place: " + std::strerror(error) +
                  (replaced.empty() ? "\nno output file was changed"
                                    : "\nalready replaced: " + replaced));
    }
    replaced += (replaced.empty() ? "" : ", ") + e.name;
  }
  n_temps.store(0);
  committed.store(true);
  // The renames are on disk once their directories are, each synced once.
  std::vector<std::string> synced;
  for (const entry& e : outputs) {
    if (e.how != route::renamed) continue;
    const std::string parent = parent_of(e.target);
    if (std::find(synced.begin(), synced.end(), parent) != synced.end()) continue;
    synced.push_back(parent);
    const int dir = open(parent.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  outputs.clear();
}

}  // namespace peakrisk
