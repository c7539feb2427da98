#include "peakrisk/engine/session.hpp"

#include <optional>

#include "peakrisk/engine/loop_course.hpp"
#include "peakrisk/engine/resources.hpp"
#include "peakrisk/input/card.hpp"
#include "peakrisk/input/site.hpp"
#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/loop.hpp"
#include "peakrisk/run/nominal.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/sampling.hpp"
#include "peakrisk/writers/echo.hpp"
#include "peakrisk/writers/format.hpp"
#include "peakrisk/writers/run_record.hpp"

namespace peakrisk {

namespace {

// The request and the hooks, with what the course asks of them.
struct course_io {
  const session_request& request;
  const session_hooks& hooks;

  void say(const std::string& text) const {
    if (hooks.console) hooks.console(text);
  }
  void note(const std::string& line) const {
    if (!line.empty() && hooks.note) hooks.note(line);
  }
  void pause(const char* prompt) const {
    if (!request.batch && hooks.pause) hooks.pause(prompt);
  }
  bool same(const std::string& a, const std::string& b) const {
    return hooks.same_file ? hooks.same_file(a, b) : a == b;
  }
  bool is_input(const std::string& name) const {
    return hooks.is_input && hooks.is_input(name);
  }
  std::string place(const std::string& name, const site_file* site) const {
    return hooks.place && !name.empty() ? hooks.place(name, site) : name;
  }
};

// What the reading of either form gives the rest of the course.
struct course {
  card in;                        // the card's set-up, or the site file's
  std::optional<site_file> site;  // a site file's own
  output_names names;             // as given; empty: not written
  output_names placed;            // where they go
  output_sources sources;         // where each name came from
  const run_setup& setup() const { return site ? site->setup : in.setup; }
};

// A run must neither write over its own input nor put two outputs into one
// file. The caller's predicates compare the files the placed names lead to;
// the messages name the first pair found, in the table's order, as the card
// or the option gives them.
step_result check_card_names(const course& c, const course_io& io) {
  const output_names& names = c.names;
  const output_names& at = c.placed;
  const session_request& request = io.request;
  for (std::size_t k = 0; k < n_classic; ++k)
    if (io.is_input(at[k]))
      return failure{"output file " + names[k] + " (" + name_source(output_table[k]) +
                     ") is the input file"};
  for (std::size_t k = 0; k < n_classic; ++k)
    for (std::size_t l = k + 1; l < n_classic; ++l)
      if (io.same(at[k], at[l]))
        return failure{"input items " + std::to_string(output_table[k].item) + " and " +
                       std::to_string(output_table[l].item) +
                       " name the same output file " + names[l]};
  for (std::size_t k = n_classic; k < n_outputs; ++k) {
    if (!request.further[k]) continue;
    const std::string& name = *request.further[k];
    const std::string option = output_table[k].option;
    const std::string named = option + " " + name;
    if (name.empty()) return failure{"the file name of " + option + " is empty"};
    if (io.is_input(at[k])) return failure{named + " names the input file"};
    for (std::size_t l = 0; l < n_classic; ++l)
      if (io.same(at[k], at[l]))
        return failure{named + " names the same file as " + name_source(output_table[l])};
    for (std::size_t l = n_classic; l < k; ++l)
      if (request.further[l] && io.same(at[k], at[l]))
        return failure{named + " names the same file as " + output_table[l].option + " " +
                       *request.further[l]};
  }
  return std::nullopt;
}

// How a site run's messages name output k: "--html x.html", "[outputs] html
// \"x.html\"" or "[outputs] html (by default \"r.html\")", and the place
// they begin with.
struct name_label {
  std::string where, what;
};

name_label site_name_label(const course& c, std::size_t k, const course_io& io) {
  const output_row& row = output_table[k];
  const std::string& file = io.request.run.input_name;
  if (row.option != nullptr && io.request.further[k])
    return {"", std::string(row.option) + " " + c.names[k]};
  const std::string label = site_key_label(std::string("outputs.") + row.key);
  if (c.site->names[k])
    return {site_place(file, *c.site, std::string("outputs.") + row.key),
            label + " " + peakrisk::quoted(c.names[k])};
  return {file + ": ", label + " (by default " + peakrisk::quoted(c.names[k]) + ")"};
}

step_result check_site_names(const course& c, const course_io& io) {
  for (std::size_t k = n_classic; k < n_outputs; ++k)
    if (io.request.further[k] && io.request.further[k]->empty())
      return failure{"the file name of " + std::string(output_table[k].option) +
                     " is empty"};
  for (std::size_t k = 0; k < n_outputs; ++k) {
    if (c.names[k].empty()) continue;
    const name_label label = site_name_label(c, k, io);
    if (io.is_input(c.placed[k]))
      return failure{label.where + label.what + " names the site file"};
    for (std::size_t l = 0; l < k; ++l)
      if (!c.names[l].empty() && io.same(c.placed[k], c.placed[l]))
        return failure{label.where + label.what + " names the same file as " +
                       site_name_label(c, l, io).what};
  }
  return std::nullopt;
}

// The realization log's storage when an output describes the realizations,
// with the grid of percentiles when one needs the findings.
struct log_needs {
  bool log = false;
  bool grid = false;
};

log_needs needs_of(const output_names& names) {
  log_needs n;
  for (std::size_t k = 0; k < n_outputs; ++k) {
    if (names[k].empty()) continue;
    n.log = n.log || output_table[k].needs_log;
    n.grid = n.grid || output_table[k].needs_grid;
  }
  return n;
}

// The options that change what a run finds, as a command line gives them:
// part of the command that repeats it.
std::vector<std::string> finding_options(const run_request& r) {
  std::vector<std::string> words;
  for (const double t : r.targets) {
    words.push_back("--target");
    words.push_back(shortest_text(t));
  }
  if (r.until_precise) {
    words.push_back("--until-precise");
    words.push_back(shortest_text(*r.until_precise));
  }
  if (r.max_realizations > 0) {
    words.push_back("--max-realizations");
    words.push_back(std::to_string(r.max_realizations));
  }
  return words;
}

// The request with a site file's targets and precision where the command
// line gives none of its own.
run_request finding_request(const run_request& r, const site_file* site) {
  run_request f = r;
  if (site == nullptr) return f;
  if (f.targets.empty()) f.targets = site->targets;
  if (!f.until_precise && site->until_precise) {
    f.until_precise = site->precision;
    if (f.max_realizations == 0) f.max_realizations = site->max_realizations;
  }
  return f;
}

std::vector<std::string> made_command_line(const session_request& request) {
  const run_request& r = request.run;
  std::vector<std::string> words = {"peakrisk"};
  if (r.seed_time) {
    words.push_back("--seed");
    words.push_back(std::to_string(*r.seed_time));
  }
  if (r.threads != 1) {
    words.push_back("--threads");
    words.push_back(std::to_string(r.threads));
  }
  if (r.full_sort) words.push_back("--full-sort");
  for (const std::string& w : finding_options(r)) words.push_back(w);
  for (std::size_t k = n_classic; k < n_outputs; ++k)
    if (request.further[k]) {
      words.push_back(output_table[k].option);
      words.push_back(*request.further[k]);
    }
  if (r.input_name.starts_with("-")) words.push_back("--");
  words.push_back(r.input_name);
  if (!is_site_name(r.input_name)) words.push_back(request.batch_text);
  return words;
}

// The card's course up to its second pause: its items in their three
// stages, the names placed, checked and claimed after the first.
step_result read_card_course(course& c, const course_io& io) {
  const session_request& request = io.request;
  card& in = c.in;
  card_text text{request.run.input_text, 0};
  if (std::string refusal = read_names_and_counts(text, &in); !refusal.empty())
    return failure{refusal};
  for (std::size_t k = 0; k < n_classic; ++k) c.names[k] = in.names[k];
  for (std::size_t k = n_classic; k < n_outputs; ++k)
    if (request.further[k]) c.names[k] = *request.further[k];
  for (std::size_t k = 0; k < n_outputs; ++k) {
    c.placed[k] = io.place(c.names[k], nullptr);
    c.sources[k] = name_source(output_table[k]);
  }
  if (step_result f = check_card_names(c, io)) return f;
  if (io.hooks.claim)
    if (step_result f = io.hooks.claim(c.placed, c.sources)) return f;

  const run_setup& setup = in.setup;
  io.say(echo_block_a(setup.title, in.names, setup.n_outer, setup.n_inner));
  if (std::string refusal = read_parameters(text, &in); !refusal.empty())
    return failure{refusal};
  io.say(echo_block_b(setup));
  io.pause(first_pause);
  if (std::string refusal = read_record(text, &in); !refusal.empty())
    return failure{refusal};
  bool cut = false;
  const std::uint64_t more = count_remaining_words(text, &cut);
  io.note(trailing_items_note(more, cut));
  io.say(echo_block_c(setup));
  io.pause(second_pause);
  return std::nullopt;
}

// A site file's course up to its echo: the whole file, the names (an
// option's, else the file's, else its stem's) placed and checked.
step_result read_site_course(course& c, const course_io& io) {
  const session_request& request = io.request;
  const std::string& file = request.run.input_name;
  std::vector<std::string> keys;
  for (const output_row& row : output_table) keys.push_back(row.key);
  site_file& site = c.site.emplace();
  if (std::string refusal = read_site(request.run.input_text, file, keys, &site);
      !refusal.empty())
    return failure{refusal};
  io.note(site.note);
  for (std::size_t k = 0; k < n_outputs; ++k) {
    const output_row& row = output_table[k];
    const bool optioned = row.option != nullptr && request.further[k];
    c.names[k] = optioned        ? *request.further[k]
                 : site.names[k] ? *site.names[k]
                                 : site_stem(file) + row.extension;
    c.placed[k] = io.place(c.names[k], optioned ? nullptr : &site);
    const name_label label = site_name_label(c, k, io);
    c.sources[k] = optioned
                       ? std::string(row.option)
                       : label.where + site_key_label(std::string("outputs.") + row.key);
  }
  if (step_result f = check_site_names(c, io)) return f;
  for (std::size_t k = 0; k < n_classic; ++k) c.in.names[k] = c.names[k];
  const run_setup& setup = site.setup;
  io.say(echo_block_a(setup.title, c.in.names, setup.n_outer, setup.n_inner));
  io.say(echo_block_b(setup));
  io.say(echo_block_c(setup));
  return std::nullopt;
}

// A site run's failure at a key begins with the key's place.
failure at_key(const course& c, const std::string& file, const char* key, failure f) {
  if (c.site) f.message = site_place(file, *c.site, key) + f.message;
  return f;
}

}  // namespace

std::string repeat_command(std::time_t seed_time, const std::vector<std::string>& options,
                           const output_names& names, const std::string& input_name,
                           const std::string& batch_text) {
  std::vector<std::string> words = {"peakrisk", "--seed",
                                    std::to_string(static_cast<long long>(seed_time))};
  words.insert(words.end(), options.begin(), options.end());
  for (std::size_t k = n_classic; k < n_outputs; ++k) {
    if (names[k].empty()) continue;
    words.push_back(output_table[k].option);
    words.push_back(names[k]);
  }
  if (input_name.starts_with("-")) words.push_back("--");
  words.push_back(input_name);
  if (!batch_text.empty()) words.push_back(batch_text);
  return command_text(words);
}

session_result run_session(const session_request& request, const session_hooks& hooks) {
  const run_request& r = request.run;
  const course_io io{request, hooks};
  auto clock = [&] { return hooks.clock ? hooks.clock() : std::time_t{0}; };
  const bool is_site = is_site_name(r.input_name);

  if (!is_site) io.note(batch_flag_note(request.batch_text.c_str()));
  io.say(mode_line(request.batch || is_site));
  course c;
  if (step_result f = is_site ? read_site_course(c, io) : read_card_course(c, io))
    return {*f, {}, {}};
  const run_setup& setup = c.setup();
  const output_names& names = c.names;
  // What the run finds: the command line's, else a site file's own.
  const run_request finding = finding_request(r, c.site ? &*c.site : nullptr);

  const log_needs needs = needs_of(names);
  log_contents contents;
  contents.targets = finding.targets;
  if (needs.grid) {
    contents.grid_levels = cdf_levels();
    contents.fit_levels = fit_levels();
    contents.bounds = true;
  }
  std::string fit_note;
  const outcome<std::int32_t> workers = fit_workers(
      setup.n_outer, setup.n_inner, setup.record.n, worker_threads(r.threads), r.threads,
      needs.log ? realization_store_bytes(setup.n_outer, contents) : 0, hooks.memory,
      &fit_note);
  if (!workers)
    return {at_key(c, r.input_name, "run.simulations", workers.error()), {}, {}};
  io.note(fit_note);
  const outcome<value_range> accepted = record_values(setup);
  if (accepted) io.note(long_run_note(setup, *accepted));
  if (!accepted)
    return {at_key(c, r.input_name, "allowed.minimum", accepted.error()), {}, {}};
  // The notes on the set-up once the outputs are claimed: a run that cannot
  // claim them fails before it says anything of its set-up.
  std::vector<setup_note> notes = setup_notes(setup, *accepted);
  auto say_notes = [&] {
    for (const setup_note& n : notes) io.note(n.text);
  };
  if (request.check_only) {
    say_notes();
    io.say(check_line(r.input_name));
    return {};
  }
  if (is_site && hooks.claim)
    if (step_result f = hooks.claim(c.placed, c.sources)) return {*f, {}, {}};
  say_notes();
  // A site file's short record was noted as it was read, at its place.
  if (c.site && !c.site->note.empty())
    notes.insert(notes.begin(), {"short_record", c.site->note});
  seed_choice seed;
  if (r.seed_time) {
    seed = {static_cast<std::time_t>(*r.seed_time), "--seed", std::nullopt};
  } else if (hooks.seed) {
    const outcome<seed_choice> found = hooks.seed(setup, *accepted);
    if (!found) return {found.error(), {}, {}};
    seed = *found;
  } else if (c.site && c.site->seed) {
    seed = {static_cast<std::time_t>(*c.site->seed), "[run] seed", std::nullopt};
  } else {
    seed = {clock(), "clock", std::nullopt};
  }

  run_record record;
  record.input_name = r.input_name;
  record.dose_risk_name = names[0];
  record.percentile_name = names[1];
  record.report_name = names[2];
  record.seed_time = seed.time;
  record.seed_source = seed.source;
  record.command_line =
      request.command_line.empty() ? made_command_line(request) : request.command_line;
  // A site file names its further outputs itself: only an option's name
  // needs repeating.
  output_names repeated = names;
  if (is_site)
    for (std::size_t k = n_classic; k < n_outputs; ++k)
      if (!request.further[k]) repeated[k].clear();
  std::vector<std::string> repeated_options = finding_options(r);
  repeated_options.insert(repeated_options.end(), request.placing_options.begin(),
                          request.placing_options.end());
  record.repeat_command =
      repeat_command(seed.time, repeated_options, repeated, r.input_name,
                     is_site ? std::string() : request.batch_text);
  for (std::size_t k = n_classic; k < n_outputs; ++k)
    if (!names[k].empty()) record.further.emplace_back(output_table[k].key, names[k]);
  if (c.site) {
    record.site = true;
    record.site_text = std::string(without_byte_order_mark(r.input_text));
    record.units = c.site->units;
    record.peaks_in_order = c.site->peaks;
    record.years = c.site->years;
  }

  generator g = seeded_generator(seed.time);
  const nominal_curve curve = nominal_pass(setup, *accepted, g);
  if (seed.recorded_seed && g.state != *seed.recorded_seed)
    return {
        failure{"the run seeded by clock value " + std::to_string(seed.time) +
                " leaves the random number seed " + std::to_string(g.state) +
                " after the nominal pass, not the report's " +
                std::to_string(*seed.recorded_seed) + ": it would not repeat that run"},
        {},
        {}};

  loop_options options;
  options.full_sort = r.full_sort;
  options.workers = *workers;
  loop_hooks loop;
  loop.stop = r.stop;
  loop.drawn = [&](std::int32_t j) {
    // The console counts the realizations asked for; a run that goes on for
    // its precision tells of the rest on standard error.
    if (j % progress_every == 0 && j <= setup.n_outer)
      io.say(progress_line(j, setup.n_outer));
    if (r.progress) r.progress(j, setup.n_outer);
  };
  record.start_time = clock();
  outcome<loop_run> done =
      run_loop(setup, g, options, loop, needs.log ? &contents : nullptr, finding,
               hooks.memory.bytes, [&](const std::string& line) { io.note(line); });
  if (!done) return {done.error(), {}, {}};
  io.say(sorting_line);
  io.say(console_message(printing_report));
  record.finish_time = clock();
  record.recorded_seed = done->result.recorded_seed;
  record.until_precise = done->precise;
  // A run that went on for its precision is the fixed run of as many.
  run_setup ran = setup;
  if (done->precise) ran.n_outer = done->precise->chosen;

  const realization_log* log = done->store ? &done->store->log : nullptr;
  std::optional<run_findings> findings;
  std::optional<decision_findings> decision;
  if (needs.grid) {
    findings = find_results(ran, *log, done->result.pct.get());
    decision = find_decision(ran, *log, *findings, *accepted);
    decision->notes = notes;
  }
  const run_products products{ran,
                              record,
                              curve,
                              done->result,
                              log,
                              findings ? &*findings : nullptr,
                              decision ? &*decision : nullptr};
  session_result result;
  for (std::size_t k = 0; k < n_outputs; ++k)
    if (!names[k].empty())
      result.files.push_back({c.placed[k], output_table[k].write(products)});
  result.headline =
      spread_of(done->result.pct.get()[row_of(statistic::p95)], ran.n_outer);
  return result;
}

}  // namespace peakrisk
