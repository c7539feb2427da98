#include "peakrisk/program/progress.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace peakrisk {

namespace {

using clock_type = std::chrono::steady_clock;

// A phase shows once it has lasted this long, then at most this often.
constexpr auto first_shown = std::chrono::milliseconds(300);
constexpr auto redrawn_every = std::chrono::milliseconds(200);

void write_all(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n <= 0) return;  // a terminal that is gone takes no bar
    at += static_cast<std::size_t>(n);
  }
}

std::size_t columns(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// "12 s", "3 min 05 s", "2 h 10 min".
std::string duration_text(double seconds) {
  const auto s = static_cast<long long>(seconds + 0.5);
  char text[48];
  if (s < 60)
    std::snprintf(text, sizeof text, "%lld s", s);
  else if (s < 3600)
    std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s / 60 % 60);
  return text;
}

}  // namespace

progress_bar progress_on(int fd, bool quiet) {
  progress_bar bar;
  if (!quiet && isatty(fd) == 1) bar.fd = fd;
  return bar;
}

void show_progress(progress_bar& bar, const char* phase, std::int64_t done,
                   std::int64_t total) {
  if (bar.fd < 0) return;
  const clock_type::time_point now = clock_type::now();
  if (bar.phase != phase) {
    bar.phase = phase;
    bar.started = now;
  }
  if (now - bar.started < first_shown) return;
  if (bar.shown && now - bar.drawn < redrawn_every) return;
  bar.drawn = now;
  // A run in the background of its terminal leaves the line to what runs in
  // front.
  const pid_t front = tcgetpgrp(bar.fd);
  if (front != -1 && front != getpgrp()) return;

  const double fraction =
      total > 0 ? std::clamp(static_cast<double>(done) / total, 0.0, 1.0) : 0.0;
  char counts[64];
  std::snprintf(counts, sizeof counts, " %lld/%lld ", static_cast<long long>(done),
                static_cast<long long>(total));
  std::string tail = " " + std::to_string(static_cast<int>(fraction * 100)) + " %";
  if (done > 0) {
    const double elapsed = std::chrono::duration<double>(now - bar.started).count();
    tail += ", " + duration_text(elapsed * static_cast<double>(total - done) / done) +
            " left";
  }
  // One line that never wraps: the bar takes what the terminal has left.
  const std::size_t width = columns(bar.fd) - 1;
  std::string line = bar.phase + counts;
  const std::size_t room =
      width > line.size() + tail.size() + 2
          ? std::min<std::size_t>(40, width - line.size() - tail.size() - 2)
          : 0;
  if (room >= 10) {
    const auto filled = static_cast<std::size_t>(fraction * static_cast<double>(room));
    line += "[" + std::string(filled, '#') + std::string(room - filled, '.') + "]";
  }
  line = (line + tail).substr(0, width);
  write_all(bar.fd, "\r" + line + "\x1b[K");
  bar.shown = true;
}

void clear_progress(progress_bar& bar) {
  if (!bar.shown) return;
  write_all(bar.fd, "\r\x1b[K");
  bar.shown = false;
}

}  // namespace peakrisk
