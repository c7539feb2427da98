#include "peakrisk/program/program.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
#include "peakrisk/program/compare.hpp"
#include "peakrisk/program/console.hpp"
#include "peakrisk/program/memory.hpp"
#include "peakrisk/program/places.hpp"
#include "peakrisk/program/progress.hpp"
#include "peakrisk/program/reproduce.hpp"
#include "peakrisk/program/sites.hpp"
#include "peakrisk/run/text.hpp"
#include "peakrisk/writers/echo.hpp"

namespace peakrisk {

namespace {

// One run of a card or a site file, driving the course's steps: the status,
// or the failure that ends it (the output set, going out of scope
// uncommitted, then removes what it began).
outcome<int> run_one(const command_line& args, int argc, char** argv, int summary_fd,
                     progress_bar& bar) {
  report_record archived;
  if (args.seed_report != nullptr) {
    outcome<report_record> read = read_report_record(args.seed_report);
    if (!read) return read.error();
    archived = std::move(*read);
  }
  const outcome<input_file> read = read_input(args.input_name);
  if (!read) return read.error();
  const input_file& input = *read;
  // A check writes nothing, so its refusal has nothing to say of the files.
  if (!args.check) announce_unchanged_outputs();

  run_request request = args.run;
  request.input_text = input.text;
  request.input_name = args.input_name;
  const bool site = args.batch_text == nullptr;
  const bool batch = site || parse_batch_flag(args.batch_text) != 0;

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

  if (!site) note(batch_flag_note(args.batch_text));
  say(args.check ? check_heading : mode_line(batch));
  outcome<run_plan> planned = plan_run(request);
  if (!planned) return planned.error();
  run_plan& plan = *planned;
  for (const std::string& n : plan.notes) note(n);

  output_places places;
  const output_names placed =
      place_outputs(plan, args.input_name, args.output_dir, &places);
  std::array<std::string, n_outputs> targets;
  for (std::size_t k = 0; k < n_outputs; ++k)
    if (!placed[k].empty()) targets[k] = leads_to(resolve_output(placed[k]));
  if (step_result f = check_output_names(plan, targets, leads_to(input.target)))
    return *f;
  output_set outputs;
  std::array<std::size_t, n_outputs> at{};
  auto claim = [&]() -> step_result {
    if (step_result f = make_folders(places, outputs)) return f;
    for (std::size_t k = 0; k < n_outputs; ++k) {
      if (placed[k].empty()) continue;
      const outcome<std::size_t> opened =
          open_output(outputs, placed[k], output_table[k].what, plan.sources[k]);
      if (!opened) return opened.error();
      at[k] = *opened;
    }
    return std::nullopt;
  };
  if (!site)
    if (step_result f = claim()) return *f;

  say(echo_head(plan, placed));
  if (step_result f = read_card_parameters(plan)) return *f;
  say(echo_block_b(plan.setup()));
  pause(first_pause);
  const outcome<std::string> trailing = read_card_record(plan);
  if (!trailing) return trailing.error();
  note(*trailing);
  say(echo_block_c(plan.setup()));
  pause(second_pause);

  const memory_limit memory = usable_memory();
  outcome<prepared_run> prepared = prepare_run(plan, memory);
  if (!prepared) return prepared.error();
  note(prepared->threads_note);
  if (step_result f = accept_record(plan, *prepared)) return *f;
  note(prepared->long_run_note);
  if (args.check) {
    for (const setup_note& n : prepared->setup_notes) note(n.text);
    say(check_lines(check_facts_of(plan, *prepared, memory)));
    say(check_line(args.input_name));
    return 0;
  }
  if (site)
    if (step_result f = claim()) return *f;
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
    if (!found) return found.error();
    seed = *found;
  } else if (plan.seed) {
    seed = {plan.seed->value, plan.seed->label == "--seed" ? "--seed" : "[run] seed",
            std::nullopt};
  } else {
    seed = {std::time(nullptr), "clock", std::nullopt};
  }
  run_caller caller;
  caller.command_line.assign(argv, argv + argc);
  if (args.output_dir != nullptr)
    caller.placing_options = {"--output-dir", args.output_dir};
  caller.batch_text = site ? "" : args.batch_text;
  outcome<started_run> started = start_run(plan, *prepared, seed, caller);
  if (!started) return started.error();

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
  if (!loop) return loop.error();
  say(sorting_line);
  say(console_message(printing_report));
  started->record.finish_time = std::time(nullptr);
  course_result result;
  try {
    result = course_outputs(plan, *prepared, *started, *loop, placed);
  } catch (const std::bad_alloc& e) {
    return failure{e.what()};
  }
  clear_progress(bar);
  for (const std::string& n : result.notes) note(n);
  // A repeated run says so only when it wrote the report again.
  if (args.seed_report != nullptr)
    for (std::size_t k = 0; k < n_classic; ++k)
      if (std::strcmp(output_table[k].key, "report") == 0)
        if (const step_result f =
                check_repeated(args.seed_report, archived, result.files[k].bytes))
          return *f;
  const auto n_files = static_cast<std::int64_t>(result.files.size());
  std::size_t next = 0;
  for (std::size_t k = 0; k < n_outputs; ++k)
    if (!placed[k].empty()) {
      show_progress(bar, "writing", static_cast<std::int64_t>(next), n_files);
      if (step_result f = write_output(outputs, at[k], result.files[next++].bytes))
        return *f;
    }
  show_progress(bar, "writing", n_files, n_files);
  // Every file is written, synced and in place, and any failure reported,
  // before the run may call itself successful.
  if (step_result f = commit_outputs(outputs)) return *f;
  clear_progress(bar);
  std::fputs(completion_lines, stdout);
  // A site file's console ends with the answer, and a card's when asked.
  if (site || args.run.summary) std::fputs(result.answer.c_str(), stdout);
  // The summary is the parent's to print; a parent that is gone reads none.
  if (summary_fd >= 0) {
    const std::string line = site_summary_line(args.input_name, result.headline);
    [[maybe_unused]] const ssize_t written = write(summary_fd, line.data(), line.size());
  }
  return 0;
}

}  // namespace

int run_program(int argc, char** argv) {
  install_output_guards();
  const outcome<int> status = run_command(argc, argv);
  // The one place where a failure of the program ends it.
  if (!status) fatal_error(status.error().message);
  return *status;
}

outcome<int> run_command(int argc, char** argv) {
  outcome<command_line> parsed = parse_command_line(argc, argv);
  if (!parsed) return parsed.error();
  // The finishing work's path, forced for tests and benchmarks through the
  // environment, which only the program reads.
  if (const char* lanes = std::getenv(lanes_variable); lanes != nullptr)
    parsed->run.lanes = lanes;
  const command_line& args = *parsed;
  if (args.asked == command_line::request::help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (args.asked == command_line::request::version) {
    std::printf("peakrisk %s\n", PEAKRISK_VERSION);
    return 0;
  }
  // The options by their rules, before any input is read.
  if (step_result f = check_options(args.run)) return *f;
  if (args.to_site != nullptr) return print_card_as_site(args.to_site);
  if (args.compare) return run_comparison(args);
  if (args.sites.size() > 1) return run_sites(args, argc, argv);
  return run_input(args, argc, argv, -1);
}

outcome<int> print_card_as_site(const char* name) {
  const outcome<input_file> input = read_input(name);
  if (!input) return input.error();
  const outcome<card> in = read_card(input->text);
  if (!in) return in.error();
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
    return failure{"--to-site: " + std::string(name) +
                   " cannot be said exactly in a site file: " + refusal};
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

outcome<int> run_input(const command_line& args, int argc, char** argv, int summary_fd) {
  progress_bar bar = progress_on(STDERR_FILENO, args.quiet);
  outcome<int> status = run_one(args, argc, argv, summary_fd, bar);
  clear_progress(bar);
  return status;
}

}  // namespace peakrisk
