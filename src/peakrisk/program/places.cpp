/*
 * Reads the input with its identity, settles where outputs go, makes their folders and turns
 * targets into comparable text. place_outputs fills output_places, and place adds to it the
 * folders that make_folders later creates, so the names must be placed first.
 */
#include "peakrisk/program/places.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "peakrisk/input/card.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

// More than any input file of the program can usefully hold: the 49 items
// at their longest and the words after them that the note counts.
constexpr std::size_t max_input_bytes =
    49 * (max_word_bytes + 1) + max_trailing_bytes + 1;

failure input_failure(const std::string& detail) {
  return failure{"Opps: Could not Open input file\n" + detail};
}

}  // namespace

outcome<input_file> read_input(const char* name) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) return input_failure(std::string(name) + ": " + std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return input_failure(std::string(name) + " is a directory");
  }
  input_file in;
  in.target = resolve_output(name);
  in.target.exists = true;
  // Taken from the open descriptor, so the identity is that of the file being read even if the
  // name comes to lead elsewhere.
  in.target.device = st.st_dev;
  in.target.inode = st.st_ino;
  char buf[1 << 16];
  // The size is tested before each read, so the text may pass the limit by less than one buffer;
  // what lies beyond stays unread without a failure here.
  while (in.text.size() < max_input_bytes) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // an error reads as the end: the items then are missing
    in.text.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return in;
}

std::string output_places::place(const std::string& name, const site_file* site,
                                 const std::string& site_name) {
  namespace fs = std::filesystem;
  // An absolute name overrides both kinds of folder and adds none to be made.
  if (fs::path(name).is_absolute()) return name;
  std::string base, named;
  if (output_dir != nullptr) {
    base = output_dir;
    named = std::string("--output-dir ") + output_dir;
  } else if (site != nullptr) {
    // Relative to the site file: "cases" and "runs" give "cases/runs". An absolute folder replaces
    // the site file's own, by the rules of path joining.
    base = (fs::path(site_folder) / site->folder).string();
    named = site_place(site_name, *site, "outputs.folder") + "[outputs] folder " +
            peakrisk::quoted(site->folder);
  }
  if (base.empty()) return name;
  bool known = false;
  // Bases are compared as text and listed once, under the message name they first came with.
  for (const auto& f : folders) known = known || f.first == base;
  if (!known) folders.emplace_back(base, named);
  return (fs::path(base) / name).string();
}

output_names place_outputs(const run_plan& plan, const std::string& input_name,
                           const char* output_dir, output_places* places) {
  // Both fields must be set before the loop, since place reads them. "cases/a.toml" gives "cases",
  // and a bare "a.toml" gives an empty folder.
  places->site_folder = std::filesystem::path(input_name).parent_path().string();
  places->output_dir = output_dir;
  output_names placed;
  for (std::size_t k = 0; k < n_outputs; ++k)
    if (!plan.names[k].empty())
      placed[k] = places->place(plan.names[k], plan.from_site[k] ? &*plan.site : nullptr,
                                input_name);
  return placed;
}

step_result make_folders(const output_places& places, output_set& set) {
  namespace fs = std::filesystem;
  for (const auto& [path, named] : places.folders) {
    // The folders that do not exist yet, outermost first, are the run's own.
    std::vector<fs::path> missing;
    std::error_code error;
    // Climbs to the nearest existing ancestor. For /w/a/b with only /w there, missing holds /w/a/b
    // then /w/a, and the reverse loop makes /w/a first.
    for (fs::path p = fs::absolute(path, error); !p.empty() && !fs::exists(p, error);
         p = p.parent_path()) {
      missing.push_back(p);
      // The root is its own parent, so without this stop the climb could go on forever.
      if (p == p.parent_path()) break;
    }
    for (auto p = missing.rbegin(); p != missing.rend(); ++p) {
      // create_directory returns false without an error when the folder is already there, so one
      // that appeared meanwhile is not kept as the run's own.
      if (fs::create_directory(*p, error)) keep_made_folder(set, p->string());
      if (error) return failure{named + " cannot be created: " + error.message()};
    }
    // A path that exists as a plain file leaves nothing to create above and is caught only here.
    if (!fs::is_directory(path, error))
      return failure{named + " cannot be created: " +
                     std::make_error_code(std::errc::not_a_directory).message()};
  }
  return std::nullopt;
}

// Device 8 and inode 42 give "file 8:42", so two names of one existing file compare equal. The
// differing prefixes keep an identity from matching a path.
std::string leads_to(const output_target& t) {
  if (t.exists) return "file " + std::to_string(t.device) + ":" + std::to_string(t.inode);
  return "path " + t.path;
}

}  // namespace peakrisk
