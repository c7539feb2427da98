#include "peakrisk/program/program.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "peakrisk/engine/resources.hpp"
#include "peakrisk/engine/session.hpp"
#include "peakrisk/input/card.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/program/command_line.hpp"
#include "peakrisk/program/commit.hpp"
#include "peakrisk/program/console.hpp"
#include "peakrisk/program/memory.hpp"
#include "peakrisk/program/reproduce.hpp"
#include "peakrisk/writers/echo.hpp"

namespace peakrisk {

namespace {

// More than any input file of the program can usefully hold: the 49 items
// at their longest and the words after them that the note counts.
constexpr std::size_t max_input_bytes =
    49 * (max_word_bytes + 1) + max_trailing_bytes + 1;

// The input file's text and its identity, or the end of the run.
struct input_file {
  std::string text;
  output_target target;
};

[[noreturn]] void input_failure(const std::string& detail) {
  fatal_error("Opps: Could not Open input file\n" + detail);
}

input_file read_input(const char* name) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) input_failure(std::string(name) + ": " + std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    input_failure(std::string(name) + " is a directory");
  }
  input_file in;
  in.target = resolve_output(name);
  in.target.exists = true;
  in.target.device = st.st_dev;
  in.target.inode = st.st_ino;
  char buf[1 << 16];
  while (in.text.size() < max_input_bytes) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // an error reads as the end: the items then are missing
    in.text.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return in;
}

// The seed search's progress, on a terminal: one line rewritten in place.
void show_search_progress(const char* phase, std::int64_t done, std::int64_t total) {
  if (isatty(STDERR_FILENO) == 0) return;
  const int percent =
      total > 0 ? static_cast<int>(100 * std::min(done, total) / total) : 100;
  std::fprintf(stderr, "\r\x1b[K seed search: %s, %d %%%s", phase, percent,
               done >= total ? "\n" : "");
}

}  // namespace

int run_program(int argc, char** argv) {
  install_output_guards();
  const outcome<command_line> parsed = parse_command_line(argc, argv);
  if (!parsed) fatal_error(parsed.error().message);
  const command_line& args = *parsed;
  if (args.asked == command_line::request::help) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (args.asked == command_line::request::version) {
    std::printf("peakrisk %s\n", PEAKRISK_VERSION);
    return 0;
  }
  report_record archived;
  std::string refusal;
  if (args.seed_report != nullptr &&
      !read_report_record(args.seed_report, &archived, &refusal))
    fatal_error(refusal);
  const input_file input = read_input(args.input_name);
  announce_unchanged_outputs();

  session_request request;
  request.run.input_text = input.text;
  request.run.input_name = args.input_name;
  request.run.seed_time = args.seed_time;
  request.run.threads = args.threads;
  request.run.full_sort = args.full_sort;
  request.further = args.further;
  request.batch = parse_batch_flag(args.batch_text) != 0;
  request.batch_text = args.batch_text;
  request.command_line.assign(argv, argv + argc);

  std::vector<std::FILE*> streams(n_outputs, nullptr);
  session_hooks hooks;
  hooks.console = [](const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  };
  hooks.note = [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  };
  hooks.pause = pause_for_return;
  hooks.same_file = [](const std::string& a, const std::string& b) {
    return same_target(resolve_output(a), resolve_output(b));
  };
  hooks.is_input = [&](const std::string& name) {
    return same_target(resolve_output(name), input.target);
  };
  hooks.claim = [&](const output_names& names) -> step_result {
    for (std::size_t k = 0; k < n_outputs; ++k)
      if (!names[k].empty())
        streams[k] =
            open_output(names[k], output_table[k].what, name_source(output_table[k]));
    return std::nullopt;
  };
  if (args.seed_report != nullptr)
    hooks.seed = [&](const run_setup& setup,
                     value_range accepted) -> outcome<seed_choice> {
      search_hooks search;
      search.threads = usable_cores();
      search.cost = [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
      };
      search.progress = show_search_progress;
      std::string said;
      outcome<seed_choice> found =
          seed_from_report(args.seed_report, archived, setup, accepted, search, &said);
      std::fputs(said.c_str(), stdout);
      return found;
    };
  hooks.clock = [] { return std::time(nullptr); };
  hooks.memory = usable_memory();

  session_result result;
  try {
    result = run_session(request, hooks);
  } catch (const std::bad_alloc& e) {
    // The estimate leaves this to memory that others take meanwhile; the
    // array owners' failures name the size asked for.
    fatal_error(e.what());
  }
  if (result.failed) fatal_error(result.failed->message);
  // A repeated run says so only when it wrote the report again.
  if (args.seed_report != nullptr)
    for (std::size_t k = 0; k < n_classic; ++k)
      if (std::strcmp(output_table[k].key, "report") == 0)
        if (const step_result f =
                check_repeated(args.seed_report, archived, result.files[k].bytes))
          fatal_error(f->message);
  std::size_t next = 0;
  for (std::size_t k = 0; k < n_outputs; ++k)
    if (streams[k] != nullptr) {
      const output_file& file = result.files[next++];
      write_output(streams[k], file.bytes, output_table[k].what, file.name);
    }
  // Every file is written, synced and in place, and any failure reported,
  // before the run may call itself successful.
  commit_outputs();
  std::fputs(completion_lines, stdout);
  return 0;
}

}  // namespace peakrisk
