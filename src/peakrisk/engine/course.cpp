/*
 * Takes a planned run from the echo of its input to the bytes of its outputs. The plan goes into
 * every step, but only the two card readers may change it. prepare_run settles the memory and the
 * workers, accept_record adds the accepted table values and the notes to the same prepared_run,
 * and start_run seeds one generator that the nominal pass and then the loop draw from in turn.
 * course_outputs at last turns the record, the curve and the loop's results into files and the
 * console's answer. Failures travel back as return values, and two builders of command lines share
 * the helper that lists the options.
 */
#include "peakrisk/engine/course.hpp"

#include <future>
#include <system_error>

#include "peakrisk/input/card.hpp"
#include "peakrisk/run/family_years.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/sampling.hpp"
#include "peakrisk/run/text.hpp"
#include "peakrisk/writers/echo.hpp"

namespace peakrisk {

namespace {

// A site run's failure at a key begins with the key's place.
failure at_key(const run_plan& plan, const char* key, failure f) {
  // Without a site file there is no key to point at, so the message passes unchanged.
  if (plan.site) f.message = site_place(plan.input_name, *plan.site, key) + f.message;
  return f;
}

// The options that change what a run finds, as a command line gives them:
// part of the command that repeats it.
std::vector<std::string> finding_options(const run_plan& plan) {
  // An option goes in only when its label says that the command line set the value. A value that
  // came from a site file returns with that file when the run is repeated.
  std::vector<std::string> words;
  // The std::string makes this compare the text; == between two character pointers would compare
  // addresses.
  if (std::string(plan.family_by) == "--family") {
    words.push_back("--family");
    words.push_back(row_of(plan.setup().model).name);
  }
  if (std::string(plan.targets_by) == "--target")
    for (const double t : plan.targets) {
      // Every target repeats the option word, so two targets add four words.
      words.push_back("--target");
      words.push_back(shortest_text(t));
    }
  // The test for a value must stand first: precision may be empty, and its label can be read only
  // after that.
  if (plan.precision && plan.precision->label == "--until-precise") {
    words.push_back("--until-precise");
    words.push_back(shortest_text(plan.precision->value));
  }
  if (plan.cap && plan.cap->label == "--max-realizations") {
    words.push_back("--max-realizations");
    words.push_back(std::to_string(plan.cap->value));
  }
  if (plan.decision.label == "--decision-statistic") {
    words.push_back("--decision-statistic");
    words.push_back(statistic_keys[plan.decision.value]);
  }
  if (plan.scale.label == "--scale") {
    words.push_back("--scale");
    words.push_back(shortest_text(plan.scale.value));
  }
  return words;
}

// The command line of a run that was given none: its options as words.
std::vector<std::string> made_command_line(const run_plan& plan,
                                           const run_caller& caller) {
  // Used only when the caller gives no command line of its own. It tells what was asked for, so
  // --threads and --full-sort appear here although repeat_command adds neither.
  std::vector<std::string> words = {"peakrisk"};
  if (plan.seed && plan.seed->label == "--seed") {
    words.push_back("--seed");
    words.push_back(std::to_string(plan.seed->value));
  }
  if (plan.threads != 1) {
    words.push_back("--threads");
    words.push_back(std::to_string(plan.threads));
  }
  if (plan.full_sort) words.push_back("--full-sort");
  for (const std::string& w : finding_options(plan)) words.push_back(w);
  // Starts past the classic outputs and skips names that the site file gave, so only names given
  // by an option are spelled out.
  for (std::size_t k = n_classic; k < n_outputs; ++k)
    if (!plan.names[k].empty() && !plan.from_site[k]) {
      words.push_back(output_table[k].option);
      words.push_back(plan.names[k]);
    }
  // After "--" nothing is taken as an option, so an input called "-a" is still read as a file
  // name.
  if (plan.input_name.starts_with("-")) words.push_back("--");
  words.push_back(plan.input_name);
  if (!plan.is_site) words.push_back(caller.batch_text);
  return words;
}

// The bytes a run holds at once when it draws m realizations: the loop's
// with its workers, what the loop keeps, each worker's share beside the
// loop's buffers, and after the loop the findings (the dose band over
// every realization the largest of them) and the outputs' bytes (of which
// only the realizations file grows with m: its lines are about 210 bytes
// and 24 more a target; the rest is taken as 16 MiB).
std::uint64_t run_bytes(const run_plan& plan, const prepared_run& p, std::int32_t m,
                        std::int32_t workers, const memory_limit& memory) {
  const run_setup& s = plan.setup();
  // One more than m, because the kept arrays count from 1 and leave element 0 unused. The cast
  // comes first, so the addition is done in 64 bits and cannot overflow an int32.
  const auto realizations = static_cast<std::uint64_t>(m) + 1;
  std::uint64_t after = 0;
  if (p.grid) after += sizeof(double) * realizations * (n_dose_band + 12);
  // Relies on the realizations file being the last entry of the output table. With m = 1000 and
  // two targets this adds 1001 * (210 + 48) = 258258 bytes.
  if (!plan.names[n_outputs - 1].empty())
    after += realizations * (210 + 24 * plan.targets.size());
  return loop_bytes(m, s.n_inner, s.record.n, workers) +
         held_bytes(m, p.log ? &p.contents : nullptr) + after +
         (std::uint64_t{16} << 20) +
         static_cast<std::uint64_t>(workers) * memory.per_thread_bytes;
}

// The notes on the record itself after the set-up's: its trend (a site
// file's years) and its tail.
void add_record_notes(const run_plan& plan, prepared_run& p) {
  // A named vector lets both arms of the conditional below be references; a temporary empty one
  // would make it copy the site's years.
  static const std::vector<std::int32_t> no_years;
  const std::vector<setup_note> more =
      record_notes(plan.setup(), plan.site ? plan.site->years : no_years,
                   plan.site ? plan.site->peaks : plan.in.peaks);
  // Appends, so it has to run after accept_record has assigned setup_notes; an assignment
  // afterwards would drop these notes.
  p.setup_notes.insert(p.setup_notes.end(), more.begin(), more.end());
}

}  // namespace

std::string echo_head(const run_plan& plan, const output_names& placed) {
  const run_setup& s = plan.setup();
  std::vector<std::string> shown(plan.in.names, plan.in.names + n_classic);
  // A site file's outputs go where its folder, its names and the options
  // put them: every one is shown with the path where it will go.
  if (plan.is_site) {
    shown.clear();
    // An empty name marks an output that is not written, so it is not shown.
    for (const std::string& name : placed)
      if (!name.empty()) shown.push_back(name);
  }
  return echo_block_a(s.title, shown, s.n_outer, s.n_inner);
}

step_result read_card_parameters(run_plan& plan) {
  if (plan.is_site) return std::nullopt;
  // Reads on from plan.rest, where read_card_record continues, so the two must be called in this
  // order. An empty result means success.
  return read_parameters(plan.rest, &plan.in);
}

outcome<std::string> read_card_record(run_plan& plan) {
  if (plan.is_site) return std::string();
  // The peaks have to be read before scale_record can multiply them, and a failure of either step
  // leaves before the leftover words are counted.
  if (step_result f = read_record(plan.rest, &plan.in)) return *f;
  if (step_result f = scale_record(plan)) return *f;
  bool cut = false;
  // Counted last, when whatever is still in plan.rest lies beyond the record.
  const std::uint64_t more = count_remaining_words(plan.rest, &cut);
  return trailing_items_note(more, cut);
}

outcome<prepared_run> prepare_run(const run_plan& plan, const memory_limit& memory) {
  const run_setup& setup = plan.setup();
  prepared_run p;
  for (std::size_t k = 0; k < n_outputs; ++k) {
    if (plan.names[k].empty()) continue;
    // The needs of all named outputs are joined: one output that needs the log or the grid is
    // enough to switch it on for the run.
    p.log = p.log || output_table[k].needs_log;
    p.grid = p.grid || output_table[k].needs_grid;
  }
  // The contents must be complete before needs() is first called below, since run_bytes hands them
  // to held_bytes; anything filled in later would be missing from the estimate.
  p.contents.targets = plan.targets;
  if (family_run(setup)) p.contents.parameters = row_of(setup.model).n_parameters;
  if (p.grid) {
    p.contents.grid_levels = cdf_levels();
    p.contents.fit_levels = fit_levels();
    p.contents.bounds = true;
  }
  // The largest count the run may reach, which the memory is judged by. With 5000 realizations and
  // a precision but no cap it is 100000; with 200000 realizations the same cap leaves it at
  // 200000.
  std::int32_t most = setup.n_outer;
  if (plan.precision) {
    p.goal =
        precision_goal{plan.precision->value, plan.cap ? plan.cap->value : default_cap,
                       plan.cap ? plan.cap->label : "the default cap"};
    most = std::max(most, p.goal->cap);
  }
  const std::int32_t wanted = worker_threads(plan.threads);
  auto needs = [&](std::int32_t w) { return run_bytes(plan, p, most, w, memory); };
  // Zero workers is the least the run can do with, so if that does not fit, no cut in threads can
  // help. A limit of 0 bytes switches off this test and the cut below.
  if (memory.bytes != 0 && needs(0) > memory.bytes) {
    const std::string limit = mib_text(memory.bytes) + " " + memory.what;
    // Only a goal can have raised most above n_outer, so p.goal holds a value here. The message
    // then blames the cap; otherwise it blames the realizations asked for.
    if (most > setup.n_outer)
      return at_key(plan, "run.simulations",
                    failure{std::string(p.goal->cap_by == "the default cap"
                                            ? "--until-precise may draw up to "
                                            : "the precision may draw up to ") +
                            std::to_string(most) + " realizations (" + p.goal->cap_by +
                            "), which need about " + mib_text(needs(0)) +
                            " of memory, more than the " + limit + ": give a smaller " +
                            (p.goal->cap_by == "[run] max_realizations"
                                 ? std::string("[run] max_realizations")
                                 : std::string("--max-realizations"))});
    return at_key(
        plan, "run.simulations",
        failure{"the run needs about " + mib_text(needs(0)) + " of memory for " +
                std::to_string(setup.n_outer) + " realizations of " +
                std::to_string(setup.n_inner) + " simulations, more than the " + limit});
  }
  p.workers = wanted;
  // Drops one worker at a time until the run fits. It stops at 0 at the latest, which the test
  // above has found to fit: if eight workers are wanted and five fit, five remain and the note
  // says so.
  if (memory.bytes != 0) {
    while (p.workers > 0 && needs(p.workers) > memory.bytes) --p.workers;
    // The note quotes the option as given, plan.threads, but its memory figure is for wanted, the
    // count that worker_threads made of it.
    if (p.workers < wanted)
      p.threads_note = "--threads " + std::to_string(plan.threads) +
                       " would need about " + mib_text(needs(wanted)) +
                       " of memory, more than the " + mib_text(memory.bytes) + " " +
                       memory.what + ": running with " + std::to_string(p.workers) +
                       " worker threads";
  }
  // Taken again for the final number of workers, since the cut may have lowered it.
  p.bytes = needs(p.workers);
  return p;
}

check_facts check_facts_of(const run_plan& plan, const prepared_run& prepared,
                           const memory_limit& memory) {
  check_facts f;
  f.bytes = prepared.bytes;
  f.limit_bytes = memory.bytes;
  f.limit_what = memory.what;
  if (plan.site) f.units = plan.site->units;
  f.targets = plan.targets;
  f.first = plan.setup().n_outer;
  if (prepared.goal) {
    f.precision = prepared.goal->tolerance;
    // The same maximum as in prepare_run, so a check shows the count the memory was judged by: a
    // cap of 1000 with 5000 first realizations shows 5000.
    f.cap = std::max(prepared.goal->cap, f.first);
  }
  if (plan.seed) {
    f.seed = plan.seed->value;
    f.seed_by = plan.seed->label;
  }
  return f;
}

step_result accept_record(const run_plan& plan, prepared_run& p) {
  const run_setup& setup = plan.setup();
  // A fitted family accepts the whole table, so no range is searched for. When the check fails,
  // the key depends on the fit: if the years could be fitted, the allowed interval is at fault,
  // otherwise the peaks.
  if (family_run(setup)) {
    // Every table value is a year: the fit's inversion stays in the interval.
    if (step_result f = check_record_family(setup))
      return at_key(
          plan,
          fitted(record_family_years(setup).fit) ? "allowed.minimum" : "record.peaks",
          *f);
    p.accepted = {1, largest_table_value};
    p.setup_notes = setup_notes(setup, p.accepted);
    add_record_notes(plan, p);
    return std::nullopt;
  }
  const outcome<value_range> accepted = record_values(setup);
  if (!accepted) return at_key(plan, "allowed.minimum", accepted.error());
  p.accepted = *accepted;
  p.long_run_note = long_run_note(setup, p.accepted);
  p.setup_notes = setup_notes(setup, p.accepted);
  // Exactly 1.0 means no scaling, so no tolerance is needed. The note goes in front, so that it is
  // read before the others.
  if (plan.scale.value != 1.0)
    p.setup_notes.insert(
        p.setup_notes.begin(),
        {"scenario", "the peaks are multiplied by " + shortest_text(plan.scale.value) +
                         " before the run, as " + plan.scale.label +
                         " asks: a scenario, not the record as measured"});
  add_record_notes(plan, p);
  return std::nullopt;
}

outcome<started_run> start_run(const run_plan& plan, const prepared_run& prepared,
                               const seed_choice& seed, const run_caller& caller) {
  const output_names& names = plan.names;
  run_record record;
  record.input_name = plan.input_name;
  // The first three places of the names are fixed: dose-risk file, percentile file, report.
  // Reordering the output table would mix them up here.
  record.dose_risk_name = names[0];
  record.percentile_name = names[1];
  record.report_name = names[2];
  record.seed_time = seed.time;
  record.seed_source = seed.source;
  record.decision = plan.decision.value;
  record.scale = plan.scale.value;
  record.command_line =
      caller.command_line.empty() ? made_command_line(plan, caller) : caller.command_line;
  // A site file names its further outputs itself: only an option's name
  // needs repeating.
  output_names repeated = names;
  // Clearing a name is enough to keep it out of the command, since repeat_command passes over
  // empty names.
  for (std::size_t k = n_classic; k < n_outputs; ++k)
    if (plan.from_site[k]) repeated[k].clear();
  std::vector<std::string> options = finding_options(plan);
  options.insert(options.end(), caller.placing_options.begin(),
                 caller.placing_options.end());
  // A site file passes an empty batch text, which repeat_command leaves out. A card passes its
  // flag as the caller gave it.
  record.repeat_command =
      repeat_command(seed.time, options, repeated, plan.input_name,
                     plan.is_site ? std::string() : caller.batch_text);
  for (std::size_t k = n_classic; k < n_outputs; ++k)
    if (!names[k].empty()) record.further.emplace_back(output_table[k].key, names[k]);
  if (plan.site) {
    record.site = true;
    record.site_text = std::string(without_byte_order_mark(plan.input_text));
    record.units = plan.site->units;
    record.peaks_in_order = plan.site->peaks;
    record.years = plan.site->years;
  }
  // The pass moves g on, and that state is both what a report's seed is compared with and where
  // the loop starts. A draw added between these steps would change every result after it.
  generator g = seeded_generator(seed.time);
  nominal_curve curve = nominal_pass(plan.setup(), prepared.accepted, g);
  if (seed.recorded_seed && g.state != *seed.recorded_seed)
    return failure{"the run seeded by clock value " + std::to_string(seed.time) +
                   " leaves the random number seed " + std::to_string(g.state) +
                   " after the nominal pass, not the report's " +
                   std::to_string(*seed.recorded_seed) +
                   ": it would not repeat that run"};
  // record and curve are moved from here, so code below must use started's members instead.
  started_run started{std::move(record), std::move(curve), g, {}};
  // The table of the record's fits needs the seed and nothing the loop draws:
  // with workers, one thread more does it beside the loop, whose drawing
  // thread leaves them room; without, the outputs do it after the loop.
  if (prepared.grid && prepared.workers > 0) {
    // The task holds its own copy of the set-up, so it does not depend on the plan staying alive.
    // share() lets course_outputs call get() on a const started_run. The last owner of an async
    // future waits for its task, so dropping started_run after a stopped loop can take until the
    // fits are done.
    try {
      started.record_fits =
          std::async(std::launch::async, [s = plan.setup(),
                                          seed = static_cast<std::uint64_t>(seed.time)] {
            return fit_record_families(s, seed);
          }).share();
    } catch (const std::system_error&) {
      // No thread to be had: the outputs do it.
    }
  }
  return started;
}

loop_hooks course_hooks(const run_plan& plan, const loop_watch& watch) {
  loop_hooks hooks;
  hooks.stop = watch.stop;
  hooks.note = watch.note;
  // The watch's functions are copied into the hook, but stop is only a pointer, so the flag must
  // outlive the loop. With 600 realizations and a line every 250, the console gets lines at 250
  // and 500.
  hooks.drawn = [n_outer = plan.setup().n_outer, line = watch.progress_line,
                 progress = watch.progress](std::int32_t j) {
    // The console counts the realizations asked for; a run that goes on for
    // its precision tells of the rest on standard error.
    if (j % progress_every == 0 && j <= n_outer && line) line(progress_line(j, n_outer));
    // The total stays at the first count, so in a run that goes on for its precision, done can
    // pass it.
    if (progress) progress(j, n_outer);
  };
  return hooks;
}

void record_loop(started_run& started, const loop_run& loop) {
  started.record.recorded_seed = loop.result.recorded_seed;
  started.record.until_precise = loop.precise;
}

outcome<loop_run> run_course_loop(const run_plan& plan, const prepared_run& prepared,
                                  started_run& started, const loop_watch& watch) {
  loop_options options;
  options.full_sort = plan.full_sort;
  options.lanes = plan.lanes;
  options.workers = prepared.workers;
  // Drawing continues from started.g as the nominal pass left it. Without an output that needs the
  // log, a null pointer tells the loop to keep none.
  outcome<loop_run> done =
      run_loop(plan.setup(), started.g, options, course_hooks(plan, watch),
               prepared.log ? &prepared.contents : nullptr, prepared.goal);
  // A failed loop has no seed or precision to record, so the record stays as it was. A caller that
  // runs the loop itself with course_hooks has to call record_loop too.
  if (done) record_loop(started, *done);
  return done;
}

course_result course_outputs(const run_plan& plan, const prepared_run& prepared,
                             const started_run& started, const loop_run& loop,
                             const output_names& placed) {
  // A run that went on for its precision is the fixed run of as many.
  run_setup ran = plan.setup();
  // Must come before the findings, since every count below is taken from ran and not from the
  // plan.
  if (loop.precise) ran.n_outer = loop.precise->chosen;
  const realization_log* log = loop.store ? &loop.store->log : nullptr;
  std::optional<run_findings> findings;
  std::optional<decision_findings> decision;
  if (prepared.grid) {
    // Dereferences log, so an output that needs the grid can be served only if the loop has kept
    // its log as well.
    findings = find_results(ran, *log, loop.result.pct.get());
    decision = find_decision(ran, *log, *findings, prepared.accepted);
    // Assigns rather than appends, so it must stay ahead of the steps that add notes to the
    // decision, such as the short record's below.
    decision->notes = prepared.setup_notes;
    // get() waits for the thread begun in start_run if it is still at work. When none was started,
    // the fits are made here from the same seed.
    find_record_fits(ran, started.record.years, started.record.peaks_in_order,
                     started.record_fits.valid()
                         ? started.record_fits.get()
                         : fit_record_families(
                               ran, static_cast<std::uint64_t>(started.record.seed_time)),
                     *decision);
    if (family_run(ran))
      decision->resample_fits = count_fits(loop.result.fit_flags, ran.n_outer);
    // A site file's short record was noted as it was read, at its place.
    if (plan.site && !plan.site->note.empty())
      decision->notes.insert(decision->notes.begin(), {"short_record", plan.site->note});
  }
  // The last three members are pointers, null when there is nothing to show. Findings and decision
  // live in this function, so products must not be kept beyond it.
  const run_products products{ran,
                              started.record,
                              started.curve,
                              loop.result,
                              log,
                              findings ? &*findings : nullptr,
                              decision ? &*decision : nullptr};
  course_result result;
  // plan.names decides whether an output is written, placed under which name. Both are indexed
  // like the output table, so the files come out in its order.
  for (std::size_t k = 0; k < n_outputs; ++k)
    if (!plan.names[k].empty())
      result.files.push_back({placed[k], output_table[k].write(products)});
  // The fits' notes, which the findings alone find, said after the run.
  if (decision)
    for (const setup_note& n : decision->notes)
      if (std::string(n.kind) == "family_aic" || std::string(n.kind) == "family_ad")
        result.notes.push_back(n.text);
  // The headline is fixed to the 95th percentile, while the answer below follows the decision
  // statistic of the plan, so the two can describe different rows.
  result.headline = spread_of(loop.result.pct.get()[row_of(statistic::p95)], ran.n_outer);
  console_answer answer;
  answer.answer = answer_of(loop.result.pct.get()[row_of(plan.decision.value)],
                            ran.n_outer, plan.decision.value, plan.targets);
  answer.scale = plan.scale.value;
  for (std::size_t k = 0; k < n_outputs; ++k)
    if (!plan.names[k].empty())
      answer.outputs.emplace_back(output_table[k].what, placed[k]);
  result.answer = answer_lines(answer);
  return result;
}

std::string repeat_command(std::int64_t seed_time,
                           const std::vector<std::string>& options,
                           const output_names& names, const std::string& input_name,
                           const std::string& batch_text) {
  // Seed 42, no options, an HTML name "r.html", the input "-a" and batch text "1" give the words
  // peakrisk --seed 42 --html r.html -- -a 1.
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
  // The words stay separate until here, so a name with a space in it is still one word when
  // command_text receives it.
  return command_text(words);
}

}  // namespace peakrisk
