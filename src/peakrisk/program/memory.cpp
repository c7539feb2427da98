/*
 * Finds the tightest memory bound on the process by reading kernel text files and resource limits
 * and keeping the smallest. usable_memory does the reading; the parsers before it work on text
 * alone. A zero from them means unknown or unlimited, so an unreadable file drops out of the
 * comparison instead of failing the run. Their string_views point into the caller's text, which
 * must outlive them.
 */
#include "peakrisk/program/memory.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "peakrisk/engine/resources.hpp"

namespace peakrisk {

namespace {

// A small file of /proc or /sys, whole; "" when it cannot be read.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // Without the npos case end + 1 would wrap to 0 and the last line would repeat forever. A
    // final newline adds no empty line; blank lines between others are kept.
    text = end == text.npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// Adjacent separators give empty fields, so positions hold: "0::/a" splits at ':' into "0", "" and
// "/a". An empty line gives one empty field.
std::vector<std::string_view> fields_of(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t end = line.find(separator, at);
    fields.push_back(line.substr(at, end - at));
    if (end == line.npos) return fields;
    at = end + 1;
  }
}

std::uint64_t leading_number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // Text after the digits is ignored, as in "512 kB"; no digits ("max") or a value beyond 64 bits
  // gives 0.
  return error == std::errc() && end != text.data() ? value : 0;
}

// The group's directory under a hierarchy mounted at `point` with `root` as
// its top group, and the directories of the groups above it up to the
// mount, nearest first; none when the group lies outside the mount.
std::vector<std::string> group_dirs(std::string_view group, std::string_view root,
                                    std::string_view point) {
  // The match must end at a path boundary: root "/a" holds "/a/b" but not "/ab".
  if (root != "/" && !(group.starts_with(root) &&
                       (group.size() == root.size() || group[root.size()] == '/')))
    return {};
  // Group "/a/b/c" under root "/a" leaves "/b/c", so the loop gives point + "/b/c", point + "/b",
  // then point itself.
  std::string below(group.substr(root == "/" ? 0 : root.size()));
  std::vector<std::string> dirs;
  for (;;) {
    while (below.ends_with('/')) below.pop_back();
    dirs.push_back(std::string(point) + below);
    if (below.empty()) return dirs;
    const std::size_t cut = below.rfind('/');
    below.erase(cut == below.npos ? 0 : cut);
  }
}

}  // namespace

std::uint64_t available_memory_bytes(std::string_view meminfo) {
  for (const std::string_view line : lines_of(meminfo))
    if (line.starts_with("MemAvailable:"))
      return leading_number(line.substr(13)) * 1024;  // in kB
  return 0;
}

std::uint64_t cgroup_limit_bytes(std::string_view text) {
  const std::uint64_t value = leading_number(text);
  return value >= (std::uint64_t{1} << 62) ? 0 : value;
}

std::vector<std::string> cgroup_limit_files(std::string_view self_cgroup,
                                            std::string_view mountinfo) {
  // /proc/self/cgroup: "0::/path" for v2, "N:memory,...:/path" for v1.
  std::string_view v2_group, v1_group;
  for (const std::string_view line : lines_of(self_cgroup)) {
    const std::vector<std::string_view> f = fields_of(line, ':');
    if (f.size() < 3) continue;
    // Taken from the line, not from f[2], so that a path containing ':' stays whole.
    const std::string_view group = line.substr(f[0].size() + f[1].size() + 2);
    if (f[0] == "0" && f[1].empty()) v2_group = group;
    for (const std::string_view controller : fields_of(f[1], ','))
      if (controller == "memory") v1_group = group;
  }
  // /proc/self/mountinfo: "id parent dev root point options ... - type source super".
  std::vector<std::string> files;
  for (const std::string_view line : lines_of(mountinfo)) {
    const std::vector<std::string_view> f = fields_of(line, ' ');
    // The number of optional fields before "-" varies, so the type and super options are found
    // relative to the dash.
    std::size_t dash = 0;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 5 || dash + 3 >= f.size()) continue;
    const std::string_view type = f[dash + 1], root = f[3], point = f[4];
    bool memory = false;
    for (const std::string_view option : fields_of(f[dash + 3], ','))
      memory = memory || option == "memory";
    if (type == "cgroup2" && !v2_group.empty())
      for (const std::string& dir : group_dirs(v2_group, root, point))
        files.push_back(dir + "/memory.max");
    if (type == "cgroup" && memory && !v1_group.empty())
      for (const std::string& dir : group_dirs(v1_group, root, point))
        files.push_back(dir + "/memory.limit_in_bytes");
  }
  return files;
}

memory_limit usable_memory() {
  memory_limit least{physical_memory_bytes(), "of this machine", 0};
  // Keeps the smallest known bound together with its wording and per-thread cost. Zero is skipped,
  // and any known bound replaces an unknown physical size; on a tie the earlier one stays.
  auto consider = [&](std::uint64_t bytes, const char* what, std::uint64_t per_thread) {
    if (bytes != 0 && (least.bytes == 0 || bytes < least.bytes))
      least = {bytes, what, per_thread};
  };
  consider(available_memory_bytes(file_text("/proc/meminfo")),
           "of memory available on this machine (MemAvailable)", 0);
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // The first number of statm is the mapped size in pages: 1000 pages of 4096 bytes are
    // 4,096,000 bytes.
    const std::uint64_t mapped = leading_number(file_text("/proc/self/statm")) *
                                 static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
    // A thread's stack is what RLIMIT_STACK says (8 MiB where it says
    // nothing), its heap arena a reservation of 64 MiB.
    struct rlimit stack;
    // With an unlimited stack each further thread is charged 8 + 64 = 72 MiB.
    const std::uint64_t stack_bytes =
        getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
            ? static_cast<std::uint64_t>(stack.rlim_cur)
            : std::uint64_t{8} << 20;
    // A limit already spent leaves a byte, so that the run is refused.
    consider(cap > mapped ? cap - mapped : 1,
             "that the address-space limit (RLIMIT_AS) leaves this process",
             stack_bytes + (std::uint64_t{64} << 20));
  }
  // A group above may be tighter than the process's own, so each level is considered; a level
  // without a limit file reads as "" and is skipped.
  for (const std::string& file : cgroup_limit_files(file_text("/proc/self/cgroup"),
                                                    file_text("/proc/self/mountinfo")))
    consider(cgroup_limit_bytes(file_text(file)),
             file.ends_with("memory.max")
                 ? "that its control group allows (memory.max)"
                 : "that its control group allows (memory.limit_in_bytes)",
             0);
  return least;
}

}  // namespace peakrisk
