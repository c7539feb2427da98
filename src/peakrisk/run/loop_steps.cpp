/*
 * Advances the nested loop part by part and moves realizations between a course and its finishers
 * as flat byte batches. draw_batch writes the draws, finish_batch computes on them in columns of
 * its own, and take_results files the results under the realization indices they carry. The log
 * and the fit flags live in the course's run, and the row counts in a results header must agree
 * with them. draw_on reads every column up to last, so it has to wait until part_done holds; it
 * then either stops or widens the course for another part. end_loop comes last, because it moves
 * the result out of the course.
 */
#include "peakrisk/run/loop_steps.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/run/decision.hpp"
#include "peakrisk/run/findings.hpp"
#include "peakrisk/run/text.hpp"

namespace peakrisk {

namespace {

// The first word of each kind of batch, so that one is never read as the
// other.
constexpr std::int32_t draws_tag = 0x57447250;    // "PrDW"
constexpr std::int32_t results_tag = 0x53527250;  // "PrRS"

// Copies the object's own bytes, so the argument's type fixes the width written, and the matching
// get must name the same type.
template <class T>
void put(std::string& bytes, const T& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads values in order; once past the end, every value is 0 and ok false.
struct reader {
  std::string_view bytes;
  std::size_t at = 0;
  bool ok = true;
  template <class T>
  T get() {
    T value{};
    // at never passes the end, so this unsigned subtraction cannot wrap.
    if (bytes.size() - at < sizeof value) {
      ok = false;
      return value;
    }
    // Copied rather than cast, since a double may start at an offset that is not aligned for it.
    std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
    return value;
  }
  // Also false when bytes are left over, so a batch that is too long is refused like one that is
  // too short.
  bool done() const { return ok && at == bytes.size(); }
};

// The row-sorted copy of columns 1..m of a percentile matrix.
owned_dmatrix sorted_copy(dmat columns, std::int32_t m) {
  owned_dmatrix sorted(1, n_statistics, 1, m);
  for (std::int32_t k = 1; k <= n_statistics; ++k)
    for (std::int32_t j = 1; j <= m; ++j) sorted[k][j] = columns[k][j];
  sort_rows(sorted.get(), n_statistics, m);
  return sorted;
}

// The log's row counts, as a batch of results states them: its grid, its
// bounds, its targets, its fit, its parameters, and whether fit flags follow.
struct result_shape {
  std::int32_t grid = 0, bounds = 0, targets = 0, fit = 0, parameters = 0, flags = 0;
  bool operator==(const result_shape&) const = default;
};

// Without a log every row count stays 0, so the loops bounded by them never touch the null
// pointer.
result_shape shape_of(const realization_log* log, bool family) {
  result_shape s;
  s.flags = family ? 1 : 0;
  if (log == nullptr) return s;
  s.grid = log->n_grid;
  s.bounds = log->has_bounds ? 4 : 0;
  s.targets = log->n_targets;
  s.fit = log->n_fit;
  s.parameters = log->n_parameters;
  return s;
}

failure not_ours(const char* what) {
  return failure{std::string("a batch of ") + what + " that this run did not make"};
}

}  // namespace

loop_course::loop_course(const run_setup& s, std::int32_t recorded_seed,
                         const log_contents* what, const std::optional<precision_goal>& g)
    : setup(&s),
      contents(what),
      goal(g),
      columns(1, n_statistics, 1, s.n_outer),
      last(s.n_outer),
      in(static_cast<std::size_t>(s.n_outer), false) {
  run.result.recorded_seed = recorded_seed;
  if (contents != nullptr)
    run.store = std::make_unique<realization_store>(s.n_outer, *contents);
  // One entry more than realizations, because the flags are indexed from 1. An empty vector is how
  // the other steps recognise a run without fit flags.
  if (family_run(s)) run.result.fit_flags.assign(static_cast<std::size_t>(last) + 1, 0u);
  // The cap is raised to the first part's size if it is smaller: with 500 realizations and a cap
  // of 300 it becomes 500, and draw_on stops after that part.
  if (goal)
    precise =
        precision_run{goal->tolerance, last, last, false, std::max(goal->cap, last)};
}

// Looked up afresh for each part, as draw_on replaces the store and may move the flags' memory.
loop_options part_options(loop_course& course, loop_options options) {
  options.log = course.run.store ? &course.run.store->log : nullptr;
  std::vector<std::uint32_t>& flags = course.run.result.fit_flags;
  options.fit_flags = flags.empty() ? nullptr : flags.data();
  return options;
}

step_result run_part(loop_course& course, generator& g, const loop_options& options,
                     const loop_hooks& hooks) {
  if (step_result f =
          run_realizations(*course.setup, course.first, course.last, course.columns.get(),
                           g, part_options(course, options), hooks))
    return f;
  // Set only after success; a failed part leaves both counts as they were.
  course.drawn = course.last;
  course.taken = course.last - course.first + 1;
  return std::nullopt;
}

outcome<std::int32_t> draw_batch(loop_course& course, generator& g, std::int32_t count,
                                 const loop_hooks& hooks, std::string& bytes) {
  const run_setup& setup = *course.setup;
  const std::int32_t from = course.drawn + 1;
  // A negative count draws nothing, and the part's end limits a large one: with drawn 40, last 100
  // and count 80, realizations 41 to 100 are drawn and 60 is returned.
  const std::int32_t to = std::min(course.last, course.drawn + std::max(count, 0));
  bytes.clear();
  if (to < from) return 0;
  const std::int32_t n = setup.record.n, n_inner = setup.n_inner;
  if (!course.draw) course.draw.emplace(n, n_inner);
  realization_draw& draw = *course.draw;
  realization_log* log = course.run.store ? &course.run.store->log : nullptr;
  // The exact size of the batch. With 10 peaks and 1000 simulations a realization takes 4 + 8 * 13
  // + 4 * 1000 = 4108 bytes, after a header of 16.
  bytes.reserve(4 * sizeof(std::int32_t) +
                static_cast<std::size_t>(to - from + 1) *
                    (sizeof(std::int32_t) + sizeof(double) * (3 + n) +
                     sizeof(std::int32_t) * n_inner));
  put(bytes, draws_tag);
  put(bytes, to - from + 1);
  put(bytes, n);
  put(bytes, n_inner);
  for (std::int32_t j = from; j <= to; ++j) {
    // The header already states the full count, so a failure here leaves bytes that finish_batch
    // would refuse by their length. drawn then still names the last realization that succeeded.
    if (step_result f = draw_realization(setup, j, draw, g, log, hooks)) return *f;
    course.drawn = j;
    put(bytes, j);
    put(bytes, draw.scale);
    put(bytes, draw.slope);
    put(bytes, draw.intercept);
    bytes.append(reinterpret_cast<const char*>(&draw.record[1]), sizeof(double) * n);
    bytes.append(reinterpret_cast<const char*>(&draw.values[1]),
                 sizeof(std::int32_t) * n_inner);
  }
  return to - from + 1;
}

step_result take_results(loop_course& course, std::string_view bytes) {
  realization_log* log = course.run.store ? &course.run.store->log : nullptr;
  std::vector<std::uint32_t>& flags = course.run.result.fit_flags;
  reader r{bytes};
  const std::int32_t tag = r.get<std::int32_t>(), count = r.get<std::int32_t>();
  result_shape shape;
  shape.grid = r.get<std::int32_t>();
  shape.bounds = r.get<std::int32_t>();
  shape.targets = r.get<std::int32_t>();
  shape.fit = r.get<std::int32_t>();
  shape.parameters = r.get<std::int32_t>();
  shape.flags = r.get<std::int32_t>();
  // Checked before anything is stored, because the shape bounds the loops below, which write into
  // the log's rows.
  if (!r.ok || tag != results_tag || count < 0 || shape != shape_of(log, !flags.empty()))
    return not_ours("results");
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t j = r.get<std::int32_t>();
    // Refuses an index from an earlier part, one not yet drawn, and one already taken. With first
    // = 101, realization 105 is marked in in[4].
    if (!r.ok || j < course.first || j > course.drawn ||
        course.in[static_cast<std::size_t>(j - course.first)])
      return not_ours("results");
    course.in[static_cast<std::size_t>(j - course.first)] = true;
    ++course.taken;
    for (std::int32_t k = 1; k <= n_statistics; ++k) {
      course.columns[k][j] = r.get<double>();
      if (log != nullptr) log->statistics[k][j] = course.columns[k][j];
    }
    for (std::int32_t g = 1; g <= shape.grid; ++g) log->grid[g][j] = r.get<double>();
    for (std::int32_t b = 1; b <= shape.bounds; ++b) log->bounds[b][j] = r.get<double>();
    for (std::int32_t t = 1; t <= shape.targets; ++t)
      log->above[t][j] = r.get<std::int32_t>();
    for (std::int32_t g = 1; g <= shape.fit; ++g) log->fit[g][j] = r.get<double>();
    for (std::int32_t p = 1; p <= shape.parameters; ++p)
      log->parameters[p][j] = r.get<double>();
    // Indexed by the realization itself, not by its place in the part as in is.
    if (shape.flags) flags[static_cast<std::size_t>(j)] = r.get<std::uint32_t>();
  }
  // Bytes missing from the last realization or left after it show up only here, once the values
  // have been stored.
  if (!r.done()) return not_ours("results");
  return std::nullopt;
}

// Comparing counts is enough, since take_results refuses duplicates and so taken counts each
// realization once.
bool part_done(const loop_course& course) {
  return course.drawn == course.last && course.taken == course.last - course.first + 1;
}

bool draw_on(loop_course& course, const std::function<void(const std::string&)>& note) {
  if (!course.goal) return false;
  auto say = [&](const std::string& line) {
    if (note) note(line);
  };
  const std::int32_t m = course.last;
  const double tol = course.goal->tolerance;
  const std::int32_t cap = course.precise->cap;
  // The table is judged on all realizations so far, not just on the latest part.
  const owned_dmatrix sorted = sorted_copy(course.columns.get(), m);
  const auto table = table_of(sorted.get(), m);
  if (table_precise(table, tol)) return false;
  // Tested after the precision, so a run that becomes precise exactly at the cap is not marked as
  // capped.
  if (m >= cap) {
    course.precise->capped = true;
    say("the precision " + shortest_text(tol) + " is not reached with " +
        std::to_string(m) + " realizations, the most " + course.goal->cap_by + " allows");
    return false;
  }
  const std::int64_t need = realizations_for_table(table, m, tol);
  // At least one realization more and at most the cap, compared in 64 bits before narrowing. With
  // m = 1000 and a cap of 20000, a need of 900 gives 1001 and a need of 5000000000 gives 20000.
  const std::int32_t next = static_cast<std::int32_t>(
      std::min<std::int64_t>(cap, std::max<std::int64_t>(need, m + 1)));
  say("precision " + shortest_text(tol) + ": " + std::to_string(m) +
      " realizations run, the table asks for about " +
      (need < std::numeric_limits<std::int32_t>::max()
           ? std::to_string(need)
           : "more than " + std::to_string(std::numeric_limits<std::int32_t>::max())) +
      "; drawing on to " + std::to_string(next));
  // The parts so far copied, never drawn again.
  owned_dmatrix wider(1, n_statistics, 1, next);
  for (std::int32_t k = 1; k <= n_statistics; ++k)
    for (std::int32_t j = 1; j <= m; ++j) wider[k][j] = course.columns[k][j];
  course.columns = std::move(wider);
  if (course.run.store) {
    // The old store must live until its columns are copied; log pointers taken before this point
    // are no longer valid.
    auto grown = std::make_unique<realization_store>(next, *course.contents);
    copy_realizations(*course.run.store, *grown, m);
    course.run.store = std::move(grown);
  }
  std::vector<std::uint32_t>& flags = course.run.result.fit_flags;
  if (!flags.empty()) flags.resize(static_cast<std::size_t>(next) + 1, 0u);
  // drawn stays at m, so the next draw_batch goes on at first. Going from 1000 to 1500, the new
  // part is 1001 to 1500 with 500 cleared marks.
  course.first = m + 1;
  course.last = next;
  course.taken = 0;
  course.in.assign(static_cast<std::size_t>(next - m), false);
  return true;
}

loop_run end_loop(loop_course&& course) {
  if (course.precise) {
    course.precise->chosen = course.last;
    course.run.precise = course.precise;
  }
  // Each row is sorted by itself, so a column of pct no longer belongs to one realization, while
  // the log keeps the drawing order.
  course.run.result.pct = sorted_copy(course.columns.get(), course.last);
  return std::move(course.run);
}

// The sizes are read from the member setup, as s has been moved from by then; setup must therefore
// stay declared before draw and risks.
loop_finisher::loop_finisher(run_setup s, std::optional<log_contents> what,
                             bool sort_fully, lane_path path)
    : setup(std::move(s)),
      contents(std::move(what)),
      full_sort(sort_fully),
      lanes(path),
      draw(setup.record.n, setup.n_inner),
      risks(1, setup.n_inner) {}

outcome<std::string> finish_batch(loop_finisher& f, std::string_view draws) {
  const std::int32_t n = f.setup.record.n, n_inner = f.setup.n_inner;
  reader r{draws};
  const std::int32_t tag = r.get<std::int32_t>(), count = r.get<std::int32_t>();
  const std::int32_t peaks = r.get<std::int32_t>(), inner = r.get<std::int32_t>();
  const std::size_t each = sizeof(std::int32_t) + sizeof(double) * (3 + n) +
                           sizeof(std::int32_t) * static_cast<std::size_t>(n_inner);
  // The length is checked in full here, which is what lets the loop below copy without further
  // checks. count < 1 is tested first, so the conversion to an unsigned size never sees a negative
  // number.
  if (!r.ok || tag != draws_tag || peaks != n || inner != n_inner || count < 1 ||
      draws.size() - r.at != each * static_cast<std::size_t>(count))
    return not_ours("draws");
  const bool family = family_run(f.setup);
  // The plan is made once for the largest batch: a family's plan fits the
  // record.
  if (count > f.capacity) {
    // The plan points into pct, the log and the flags, so all of them are renewed together. A
    // smaller batch later uses the first columns of the same space.
    f.capacity = count;
    f.pct = owned_dmatrix(1, n_statistics, 1, count);
    f.store =
        f.contents ? std::make_unique<realization_store>(count, *f.contents) : nullptr;
    f.plan = make_plan(f.setup, f.pct.get(), f.full_sort, f.lanes,
                       f.store ? &f.store->log : nullptr);
    f.flags.assign(static_cast<std::size_t>(count) + 1, 0u);
    if (family) f.plan.fit_flags = f.flags.data();
  }
  // Maps the finisher's columns to the run's realizations: a batch of 41 to 60 is worked in
  // columns 1 to 20, with index[1] = 41.
  std::vector<std::int32_t> index(static_cast<std::size_t>(count) + 1);
  for (std::int32_t i = 1; i <= count; ++i) {
    index[static_cast<std::size_t>(i)] = r.get<std::int32_t>();
    f.draw.scale = r.get<double>();
    f.draw.slope = r.get<double>();
    f.draw.intercept = r.get<double>();
    std::memcpy(&f.draw.record[1], draws.data() + r.at, sizeof(double) * n);
    r.at += sizeof(double) * n;
    std::memcpy(&f.draw.values[1], draws.data() + r.at, sizeof(std::int32_t) * n_inner);
    r.at += sizeof(std::int32_t) * n_inner;
    finish_realization(f.draw, f.risks.get(), f.plan, i, f.found);
  }
  const realization_log* log = f.store ? &f.store->log : nullptr;
  const result_shape shape = shape_of(log, family);
  std::string bytes;
  put(bytes, results_tag);
  put(bytes, count);
  for (const std::int32_t v : {shape.grid, shape.bounds, shape.targets, shape.fit,
                               shape.parameters, shape.flags})
    put(bytes, v);
  // The order of the fields must match the reads in take_results, since nothing in the bytes tells
  // one field from another.
  for (std::int32_t i = 1; i <= count; ++i) {
    put(bytes, index[static_cast<std::size_t>(i)]);
    for (std::int32_t k = 1; k <= n_statistics; ++k) put(bytes, f.pct[k][i]);
    for (std::int32_t g = 1; g <= shape.grid; ++g) put(bytes, log->grid[g][i]);
    for (std::int32_t b = 1; b <= shape.bounds; ++b) put(bytes, log->bounds[b][i]);
    for (std::int32_t t = 1; t <= shape.targets; ++t) put(bytes, log->above[t][i]);
    for (std::int32_t g = 1; g <= shape.fit; ++g) put(bytes, log->fit[g][i]);
    for (std::int32_t p = 1; p <= shape.parameters; ++p)
      put(bytes, log->parameters[p][i]);
    if (shape.flags) put(bytes, f.flags[static_cast<std::size_t>(i)]);
  }
  return bytes;
}

}  // namespace peakrisk
