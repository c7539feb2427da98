#include "peakrisk/engine/session.hpp"

#include <optional>

#include "peakrisk/engine/resources.hpp"
#include "peakrisk/input/card.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/loop.hpp"
#include "peakrisk/run/nominal.hpp"
#include "peakrisk/run/realization.hpp"
#include "peakrisk/run/sampling.hpp"
#include "peakrisk/writers/echo.hpp"
#include "peakrisk/writers/run_record.hpp"

namespace peakrisk {

namespace {

// A run must neither write over its own input nor put two outputs into one
// file. The caller's predicates compare the files the names lead to; the
// messages name the first pair found, in the table's order.
step_result check_names(const output_names& names, const session_request& request,
                        const session_hooks& hooks) {
  auto same = [&](const std::string& a, const std::string& b) {
    return hooks.same_file ? hooks.same_file(a, b) : a == b;
  };
  auto is_input = [&](const std::string& name) {
    return hooks.is_input && hooks.is_input(name);
  };
  for (std::size_t k = 0; k < n_classic; ++k)
    if (is_input(names[k]))
      return failure{"output file " + names[k] + " (" + name_source(output_table[k]) +
                     ") is the input file"};
  for (std::size_t k = 0; k < n_classic; ++k)
    for (std::size_t l = k + 1; l < n_classic; ++l)
      if (same(names[k], names[l]))
        return failure{"input items " + std::to_string(output_table[k].item) + " and " +
                       std::to_string(output_table[l].item) +
                       " name the same output file " + names[l]};
  for (std::size_t k = n_classic; k < n_outputs; ++k) {
    if (!request.further[k]) continue;
    const std::string& name = *request.further[k];
    const std::string option = output_table[k].option;
    const std::string named = option + " " + name;
    if (name.empty()) return failure{"the file name of " + option + " is empty"};
    if (is_input(name)) return failure{named + " names the input file"};
    for (std::size_t l = 0; l < n_classic; ++l)
      if (same(name, names[l]))
        return failure{named + " names the same file as " + name_source(output_table[l])};
    for (std::size_t l = n_classic; l < k; ++l)
      if (request.further[l] && same(name, *request.further[l]))
        return failure{named + " names the same file as " + output_table[l].option + " " +
                       *request.further[l]};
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
  for (std::size_t k = n_classic; k < n_outputs; ++k)
    if (request.further[k]) {
      words.push_back(output_table[k].option);
      words.push_back(*request.further[k]);
    }
  if (r.input_name.starts_with("-")) words.push_back("--");
  words.push_back(r.input_name);
  words.push_back(request.batch_text);
  return words;
}

}  // namespace

std::string repeat_command(std::time_t seed_time, const output_names& names,
                           const std::string& input_name, const std::string& batch_text) {
  std::vector<std::string> words = {"peakrisk", "--seed",
                                    std::to_string(static_cast<long long>(seed_time))};
  for (std::size_t k = n_classic; k < n_outputs; ++k) {
    if (names[k].empty()) continue;
    words.push_back(output_table[k].option);
    words.push_back(names[k]);
  }
  if (input_name.starts_with("-")) words.push_back("--");
  words.push_back(input_name);
  words.push_back(batch_text);
  return command_text(words);
}

session_result run_session(const session_request& request, const session_hooks& hooks) {
  const run_request& r = request.run;
  auto say = [&](const std::string& text) {
    if (hooks.console) hooks.console(text);
  };
  auto note = [&](const std::string& line) {
    if (!line.empty() && hooks.note) hooks.note(line);
  };
  auto pause = [&](const char* prompt) {
    if (!request.batch && hooks.pause) hooks.pause(prompt);
  };
  auto clock = [&] { return hooks.clock ? hooks.clock() : std::time_t{0}; };
  auto fail = [](std::string message) {
    return session_result{failure{std::move(message)}, {}};
  };

  note(batch_flag_note(request.batch_text.c_str()));
  say(mode_line(request.batch));
  card in;
  card_text text{r.input_text, 0};
  if (std::string refusal = read_names_and_counts(text, &in); !refusal.empty())
    return fail(refusal);
  const run_setup& setup = in.setup;
  output_names names;
  for (std::size_t k = 0; k < n_classic; ++k) names[k] = in.names[k];
  for (std::size_t k = n_classic; k < n_outputs; ++k)
    if (request.further[k]) names[k] = *request.further[k];
  if (step_result f = check_names(names, request, hooks)) return {*f, {}};
  if (hooks.claim)
    if (step_result f = hooks.claim(names)) return {*f, {}};

  say(echo_block_a(setup.title, in.names, setup.n_outer, setup.n_inner));
  if (std::string refusal = read_parameters(text, &in); !refusal.empty())
    return fail(refusal);
  say(echo_block_b(setup));
  pause(first_pause);
  if (std::string refusal = read_record(text, &in); !refusal.empty())
    return fail(refusal);
  bool cut = false;
  const std::uint64_t more = count_remaining_words(text, &cut);
  note(trailing_items_note(more, cut));
  say(echo_block_c(setup));
  pause(second_pause);

  const log_needs needs = needs_of(names);
  const std::int32_t n_grid = needs.grid ? n_cdf_levels : 0;
  std::string fit_note;
  const outcome<std::int32_t> workers = fit_workers(
      setup.n_outer, setup.n_inner, setup.record.n, worker_threads(r.threads), r.threads,
      needs.log ? realization_store_bytes(setup.n_outer, n_grid) : 0, hooks.memory,
      &fit_note);
  if (!workers) return {workers.error(), {}};
  note(fit_note);
  const outcome<value_range> accepted = record_values(setup);
  if (accepted) note(long_run_note(setup, *accepted));
  if (!accepted) return {accepted.error(), {}};
  seed_choice seed;
  if (r.seed_time) {
    seed = {static_cast<std::time_t>(*r.seed_time), "--seed", std::nullopt};
  } else if (hooks.seed) {
    const outcome<seed_choice> found = hooks.seed(setup, *accepted);
    if (!found) return {found.error(), {}};
    seed = *found;
  } else {
    seed = {clock(), "clock", std::nullopt};
  }

  run_record record;
  record.input_name = r.input_name;
  record.dose_risk_name = in.names[0];
  record.percentile_name = in.names[1];
  record.report_name = in.names[2];
  record.seed_time = seed.time;
  record.seed_source = seed.source;
  record.command_line =
      request.command_line.empty() ? made_command_line(request) : request.command_line;
  record.repeat_command =
      repeat_command(seed.time, names, r.input_name, request.batch_text);
  for (std::size_t k = n_classic; k < n_outputs; ++k)
    if (!names[k].empty()) record.further.emplace_back(output_table[k].key, names[k]);

  generator g = seeded_generator(seed.time);
  const nominal_curve curve = nominal_pass(setup, *accepted, g);
  if (seed.recorded_seed && g.state != *seed.recorded_seed)
    return fail("the run seeded by clock value " + std::to_string(seed.time) +
                " leaves the random number seed " + std::to_string(g.state) +
                " after the nominal pass, not the report's " +
                std::to_string(*seed.recorded_seed) + ": it would not repeat that run");

  std::optional<realization_store> store;
  if (needs.log)
    store.emplace(setup.n_outer, needs.grid ? cdf_levels() : std::vector<double>{});
  loop_options options;
  options.full_sort = r.full_sort;
  options.workers = *workers;
  options.log = store ? &store->log : nullptr;
  loop_hooks loop;
  loop.stop = r.stop;
  loop.drawn = [&](std::int32_t j) {
    if (j % progress_every == 0) say(progress_line(j, setup.n_outer));
    if (r.progress) r.progress(j, setup.n_outer);
  };
  record.start_time = clock();
  outcome<loop_result> done = run_nested_loop(setup, g, options, loop);
  if (!done) return {done.error(), {}};
  say(sorting_line);
  say(console_message(printing_report));
  record.finish_time = clock();
  record.recorded_seed = done->recorded_seed;

  std::optional<run_findings> findings;
  if (needs.grid) findings = find_results(setup, store->log, done->pct.get());
  const run_products products{setup,
                              record,
                              curve,
                              *done,
                              store ? &store->log : nullptr,
                              findings ? &*findings : nullptr};
  session_result result;
  for (std::size_t k = 0; k < n_outputs; ++k)
    if (!names[k].empty())
      result.files.push_back({names[k], output_table[k].write(products)});
  return result;
}

}  // namespace peakrisk
