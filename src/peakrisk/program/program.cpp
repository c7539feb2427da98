#include "peakrisk/program/program.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "peakrisk/engine/course.hpp"
#include "peakrisk/engine/plan.hpp"
#include "peakrisk/engine/resources.hpp"
#include "peakrisk/input/card.hpp"
#include "peakrisk/input/site.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/program/command_line.hpp"
#include "peakrisk/program/commit.hpp"
#include "peakrisk/program/console.hpp"
#include "peakrisk/program/memory.hpp"
#include "peakrisk/program/progress.hpp"
#include "peakrisk/program/reproduce.hpp"
#include "peakrisk/program/sites.hpp"
#include "peakrisk/run/text.hpp"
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

// Where the outputs go: a site file's names into its folder (relative to
// the site file's own), every name into --output-dir; and the folders to
// create when the outputs are claimed, with how messages name them.
struct output_places {
  std::string site_folder;  // the site file's own folder, "" for the working one
  const char* output_dir = nullptr;
  std::vector<std::pair<std::string, std::string>> folders;  // path, name in messages

  std::string place(const std::string& name, const site_file* site,
                    const std::string& site_name) {
    namespace fs = std::filesystem;
    if (fs::path(name).is_absolute()) return name;
    std::string base, named;
    if (output_dir != nullptr) {
      base = output_dir;
      named = std::string("--output-dir ") + output_dir;
    } else if (site != nullptr) {
      base = (fs::path(site_folder) / site->folder).string();
      named = site_place(site_name, *site, "outputs.folder") + "[outputs] folder " +
              peakrisk::quoted(site->folder);
    }
    if (base.empty()) return name;
    bool known = false;
    for (const auto& f : folders) known = known || f.first == base;
    if (!known) folders.emplace_back(base, named);
    return (fs::path(base) / name).string();
  }

  void create_folders() const {
    for (const auto& [path, named] : folders) {
      std::error_code error;
      std::filesystem::create_directories(path, error);
      if (error) fatal_error(named + " cannot be created: " + error.message());
    }
  }
};

}  // namespace

int run_program(int argc, char** argv) {
  install_output_guards();
  const outcome<command_line> parsed = parse_command_line(argc, argv);
  if (!parsed) fatal_error(parsed.error().message);
  const command_line& args = *parsed;
  if (args.asked == command_line::request::help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (args.asked == command_line::request::version) {
    std::printf("peakrisk %s\n", PEAKRISK_VERSION);
    return 0;
  }
  if (args.to_site != nullptr) return print_card_as_site(args.to_site);
  if (args.sites.size() > 1) return run_sites(args, argc, argv);
  return run_input(args, argc, argv, -1);
}

int print_card_as_site(const char* name) {
  const input_file input = read_input(name);
  const outcome<card> in = read_card(input.text);
  if (!in) fatal_error(in.error().message);
  std::vector<std::string> keys;
  for (const output_row& row : output_table) keys.push_back(row.key);
  const std::string text = site_text(in->setup, in->peaks, keys, in->names, name);
  // What the site file says must read back as what the card says, bit for bit.
  const outcome<site_file> back = read_site(text, std::string(name) + ".toml", keys);
  std::string refusal;
  if (!back)
    refusal = back.error().message;
  else if (!same_setup(back->setup, in->setup))
    refusal = "it reads back as another set-up";
  if (!refusal.empty())
    fatal_error("--to-site: " + std::string(name) +
                " cannot be said exactly in a site file: " + refusal);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

namespace {

// What an output's placed name leads to, as check_output_names compares:
// the identity of what exists, else the path it would create.
std::string leads_to(const output_target& t) {
  if (t.exists) return "file " + std::to_string(t.device) + ":" + std::to_string(t.inode);
  return "path " + t.path;
}

}  // namespace

int run_input(const command_line& args, int argc, char** argv, int summary_fd) {
  report_record archived;
  std::string refusal;
  if (args.seed_report != nullptr &&
      !read_report_record(args.seed_report, &archived, &refusal))
    fatal_error(refusal);
  const input_file input = read_input(args.input_name);
  announce_unchanged_outputs();

  run_request request = args.run;
  request.input_text = input.text;
  request.input_name = args.input_name;
  const bool site = args.batch_text == nullptr;
  const bool batch = site || parse_batch_flag(args.batch_text) != 0;

  progress_bar bar = progress_on(STDERR_FILENO, args.quiet);
  // Each piece of the console as it is made, also into a file or a pipe, so
  // that a log shows the progress lines when they happen.
  auto say = [&](const std::string& text) {
    clear_progress(bar);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  auto note = [&](const std::string& line) {
    if (line.empty()) return;
    clear_progress(bar);
    std::fprintf(stderr, "%s\n", line.c_str());
  };
  auto pause = [&](const char* prompt) {
    if (!batch) pause_for_return(prompt);
  };
  auto end = [&](const failure& f) {
    clear_progress(bar);
    fatal_error(f.message);
  };

  if (!site) note(batch_flag_note(args.batch_text));
  say(mode_line(batch));
  outcome<run_plan> planned = plan_run(request);
  if (!planned) end(planned.error());
  run_plan& plan = *planned;
  for (const std::string& n : plan.notes) note(n);

  output_places places;
  places.site_folder = std::filesystem::path(args.input_name).parent_path().string();
  places.output_dir = args.output_dir;
  output_names placed;
  std::array<std::string, n_outputs> targets;
  for (std::size_t k = 0; k < n_outputs; ++k) {
    if (plan.names[k].empty()) continue;
    placed[k] = places.place(plan.names[k], plan.from_site[k] ? &*plan.site : nullptr,
                             args.input_name);
    targets[k] = leads_to(resolve_output(placed[k]));
  }
  if (step_result f = check_output_names(plan, targets, leads_to(input.target))) end(*f);
  std::vector<std::FILE*> streams(n_outputs, nullptr);
  auto claim = [&] {
    places.create_folders();
    for (std::size_t k = 0; k < n_outputs; ++k)
      if (!placed[k].empty())
        streams[k] = open_output(placed[k], output_table[k].what, plan.sources[k]);
  };
  if (!site) claim();

  say(echo_head(plan));
  if (step_result f = read_card_parameters(plan)) end(*f);
  say(echo_block_b(plan.setup()));
  pause(first_pause);
  const outcome<std::string> trailing = read_card_record(plan);
  if (!trailing) end(trailing.error());
  note(*trailing);
  say(echo_block_c(plan.setup()));
  pause(second_pause);

  outcome<prepared_run> prepared = prepare_run(plan, usable_memory());
  if (!prepared) end(prepared.error());
  note(prepared->threads_note);
  if (step_result f = accept_record(plan, *prepared)) end(*f);
  note(prepared->long_run_note);
  if (args.check) {
    for (const setup_note& n : prepared->setup_notes) note(n.text);
    say(check_line(args.input_name));
    return 0;
  }
  if (site) claim();
  for (const setup_note& n : prepared->setup_notes) note(n.text);

  seed_choice seed;
  if (args.seed_report != nullptr) {
    search_hooks search;
    search.threads = usable_cores();
    search.cost = note;
    search.progress = [&](const char* phase, std::int64_t done, std::int64_t total) {
      show_progress(bar, phase, done, total);
    };
    std::string said;
    const outcome<seed_choice> found = seed_from_report(
        args.seed_report, archived, plan.setup(), prepared->accepted, search, &said);
    std::fputs(said.c_str(), stdout);
    if (!found) end(found.error());
    seed = *found;
  } else if (plan.seed) {
    seed = {static_cast<std::time_t>(plan.seed->value),
            plan.seed->label == "--seed" ? "--seed" : "[run] seed", std::nullopt};
  } else {
    seed = {std::time(nullptr), "clock", std::nullopt};
  }
  run_caller caller;
  caller.command_line.assign(argv, argv + argc);
  if (args.output_dir != nullptr)
    caller.placing_options = {"--output-dir", args.output_dir};
  caller.batch_text = site ? "" : args.batch_text;
  outcome<started_run> started = start_run(plan, *prepared, seed, caller);
  if (!started) end(started.error());

  loop_watch watch;
  watch.progress_line = say;
  if (bar.fd >= 0)
    watch.progress = [&](std::int32_t done, std::int32_t total) {
      show_progress(bar, "realizations", done, total);
    };
  watch.note = note;
  started->record.start_time = std::time(nullptr);
  outcome<loop_run> loop = [&]() -> outcome<loop_run> {
    try {
      return run_course_loop(plan, *prepared, *started, watch);
    } catch (const std::bad_alloc& e) {
      // The estimate leaves this to memory that others take meanwhile; the
      // array owners' failures name the size asked for.
      return failure{e.what()};
    }
  }();
  if (!loop) end(loop.error());
  say(sorting_line);
  say(console_message(printing_report));
  started->record.finish_time = std::time(nullptr);
  course_result result;
  try {
    result = course_outputs(plan, *prepared, *started, *loop, placed);
  } catch (const std::bad_alloc& e) {
    end(failure{e.what()});
  }
  clear_progress(bar);
  // A repeated run says so only when it wrote the report again.
  if (args.seed_report != nullptr)
    for (std::size_t k = 0; k < n_classic; ++k)
      if (std::strcmp(output_table[k].key, "report") == 0)
        if (const step_result f =
                check_repeated(args.seed_report, archived, result.files[k].bytes))
          end(*f);
  const auto n_files = static_cast<std::int64_t>(result.files.size());
  std::size_t next = 0;
  for (std::size_t k = 0; k < n_outputs; ++k)
    if (streams[k] != nullptr) {
      show_progress(bar, "writing", static_cast<std::int64_t>(next), n_files);
      const output_file& file = result.files[next++];
      write_output(streams[k], file.bytes, output_table[k].what, file.name);
    }
  show_progress(bar, "writing", n_files, n_files);
  // Every file is written, synced and in place, and any failure reported,
  // before the run may call itself successful.
  commit_outputs();
  clear_progress(bar);
  std::fputs(completion_lines, stdout);
  // The summary is the parent's to print; a parent that is gone reads none.
  if (summary_fd >= 0) {
    const std::string line = site_summary_line(args.input_name, result.headline);
    [[maybe_unused]] const ssize_t written = write(summary_fd, line.data(), line.size());
  }
  return 0;
}

}  // namespace peakrisk
