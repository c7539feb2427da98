#include "peakrisk/driver/simulation.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "peakrisk/driver/format.hpp"
#include "peakrisk/driver/output.hpp"
#include "peakrisk/driver/sampling.hpp"
#include "peakrisk/model/acceptance.hpp"
#include "peakrisk/model/dose_response.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/exp_log.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/numeric/moment.hpp"
#include "peakrisk/numeric/rounding.hpp"
#include "peakrisk/numeric/select.hpp"
#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/numeric/views.hpp"
#include "peakrisk/random/normal_cdf.hpp"
#include "peakrisk/random/uniform.hpp"

namespace peakrisk {

std::uint64_t loop_bytes(std::int32_t n_outer, std::int32_t n_inner,
                         std::int32_t workers) {
  const std::uint64_t outer = static_cast<std::uint64_t>(n_outer) + 1;
  const std::uint64_t inner = static_cast<std::uint64_t>(n_inner) + 1;
  const std::uint64_t w = workers > 0 ? std::min(workers, n_outer) : 0;
  // As run_parallel allocates: a slot holds a resample and the table values
  // of one realization, and every finisher (the drawing thread too) has its
  // risks and select_ranks' two buffers, which hold up to 3/4 as many each.
  const std::uint64_t slots = w > 0 ? std::min<std::uint64_t>(2 * w + 2, outer - 1) : 1;
  const std::uint64_t slot =
      sizeof(double) * (n_peaks + 1) + sizeof(std::int32_t) * inner;
  return sizeof(double) * (n_statistics + 1) * outer + slots * slot +
         (w + 1) * 5 * sizeof(double) * inner / 2;
}

std::int32_t grid_rank(std::int32_t n, double q) {
  return std::clamp(peakrisk::lround(n * q), std::int32_t{1}, n);
}

void percentile_ranks(std::int32_t n, std::int32_t ranks[5]) {
  for (int k = 1; k <= 5; ++k) ranks[k - 1] = peakrisk::lround(n * percentile_levels[k]);
}

void realization_statistics(dvec risks, std::int32_t n, const std::int32_t ranks[5],
                            bool full_sort, double column[7]) {
  if (full_sort) {
    double mean = 0.0, variance = 0.0;
    moment(risks, n, &mean, &variance);
    sort(static_cast<std::uint32_t>(n), risks);
    for (int k = 1; k <= 5; ++k) column[k] = risks[ranks[k - 1]];
    column[6] = mean;
    return;
  }
  column[6] = realization_mean(risks, n);
  select_ranks(static_cast<std::uint32_t>(n), risks, ranks, 5, &column[1]);
}

double realization_mean(dvec risks, std::int32_t n) {
  // Exactly as moment forms it; its variance is not needed.
  double s = 0.0;
  for (std::int32_t i = 1; i <= n; ++i) s += risks[i];
  return s / n;
}

std::int32_t percentile_line_column(std::int32_t n_outer, std::int32_t g) {
  return peakrisk::lround(n_outer * (g / 1000.0));
}

void write_percentile_file(std::FILE* out, dmat pct, std::int32_t n_outer) {
  for (std::int32_t g = 1; g <= n_percentile_lines; ++g) {
    const double q = g / 1000.0;
    const std::int32_t index = percentile_line_column(n_outer, g);
    write_fixed(out, q, 10, 5);
    std::fputc(' ', out);
    write_fixed(out, 1.0 - q, 10, 5);
    for (std::int32_t k = 1; k <= n_statistics; ++k) {
      std::fputs("  ", out);
      write_exponent(out, pct[k][index], 10, 4);
    }
    std::fputc('\n', out);
  }
}

void draw_realization(const run_setup& setup, std::int32_t j, realization_draw* draw,
                      std::int32_t* generator, realization_log* log) {
  const dvec record = draw->record;
  resample_sorted_peaks(n_peaks, setup.peaks.get(), record, generator);
  draw->scale = tail_scale(n_peaks, n_tail, record);
  draw_dose_response(setup.slope, setup.slope_se, setup.intercept, setup.intercept_se,
                     setup.rho, &draw->slope, &draw->intercept, generator);
  // A finite line keeps every risk a number: an accepted concentration is
  // positive and finite, so its logarithm is finite, the probit finite or
  // infinite but never NaN, and the normal distribution of either a number.
  if (!std::isfinite(draw->slope) || !std::isfinite(draw->intercept))
    fatal_error(
        "realization " + std::to_string(j) + " drew the slope " +
        std::to_string(draw->slope) + " and the intercept " +
        std::to_string(draw->intercept) +
        ": the standard errors (input items 8 and 10) are too large to compute with");
  if (log != nullptr) {
    double sum = 0.0;
    for (std::int32_t i = 1; i <= n_peaks; ++i) sum += record[i];
    log->slope[j] = draw->slope;
    log->intercept[j] = draw->intercept;
    log->resample_mean[j] = sum / n_peaks;
    log->resample_scale[j] = draw->scale;
    log->resample_max[j] = record[n_peaks];
  }
  if (j % progress_every == 0)
    std::printf("%5ld %9.4lf\n", static_cast<long>(j),
                static_cast<double>(j) / setup.n_outer);
  const value_range accepted = reachable_values(n_peaks, n_tail, record, draw->scale,
                                                setup.min_conc, setup.max_conc, j);
  draw_table_values(accepted.first, accepted.last, setup.n_inner, draw->values,
                    generator);
}

namespace {

// What finishing a realization takes besides its own values.
struct finish_plan {
  std::int32_t ranks[5];
  bool full_sort;
  dmat pct;
  realization_log* log;
  std::vector<std::int32_t> grid_ranks;  // ascending, one per grid level
  // Without the full sort, the five ranks and the grid's in one ascending
  // list, and where in it each of them stands.
  std::vector<std::int32_t> merged_ranks;
  std::int32_t statistic_at[5];
  std::vector<std::int32_t> grid_at;
};

finish_plan make_plan(std::int32_t n_inner, dmat pct, const loop_options& options) {
  finish_plan plan{{}, options.full_sort, pct, options.log, {}, {}, {}, {}};
  percentile_ranks(n_inner, plan.ranks);
  if (options.log != nullptr)
    for (std::int32_t g = 0; g < options.log->n_grid; ++g)
      plan.grid_ranks.push_back(grid_rank(n_inner, options.log->grid_levels[g]));
  if (plan.grid_ranks.empty() || plan.full_sort) return plan;
  std::vector<std::pair<std::int32_t, std::int32_t>> order;  // rank, who
  for (std::int32_t k = 0; k < 5; ++k) order.push_back({plan.ranks[k], -1 - k});
  for (std::size_t g = 0; g < plan.grid_ranks.size(); ++g)
    order.push_back({plan.grid_ranks[g], static_cast<std::int32_t>(g)});
  std::sort(order.begin(), order.end());
  plan.grid_at.resize(plan.grid_ranks.size());
  for (std::size_t t = 0; t < order.size(); ++t) {
    plan.merged_ranks.push_back(order[t].first);
    const std::int32_t who = order[t].second;
    if (who < 0)
      plan.statistic_at[-1 - who] = static_cast<std::int32_t>(t);
    else
      plan.grid_at[static_cast<std::size_t>(who)] = static_cast<std::int32_t>(t);
  }
  return plan;
}

// The rest of realization j: its risks into risks[1..n] (work space), its
// statistics into column j of pct, its grid into the log's column j. The
// risks are made block by block in stages, each over the whole block, so
// that the calls of the logarithms and exponentials follow one another
// without a branch between them.
void finish_realization(const realization_draw& draw, std::int32_t n, dvec risks,
                        const finish_plan& plan, std::int32_t j) {
  constexpr std::int32_t block = 512;
  double probits[block];
  // The risks' sum in index order, for the mean, formed as they are made.
  double sum = 0.0;
  for (std::int32_t start = 1; start <= n; start += block) {
    const std::int32_t m = std::min(block, n - start + 1);
    const dvec z = convert_dvector(probits, 1, m);
    peak_quantiles(n_peaks, n_tail, draw.record, draw.scale, m,
                   convert_ivector(&draw.values[start], 1, m), z);
    portable_log10s(m, z, z);
    for (std::int32_t i = 1; i <= m; ++i) z[i] = z[i] * draw.slope + draw.intercept;
    normal_cdfs_summed(m, z, convert_dvector(&risks[start], 1, m), &sum);
  }
  const double mean = sum / n;  // as realization_mean forms it
  double column[7];
  if (!plan.merged_ranks.empty()) {
    // One selection of the five ranks and the grid's together: the same
    // exact order statistics as two selections, for one pass fewer over the
    // risks.
    thread_local std::vector<double> found;
    found.resize(plan.merged_ranks.size());
    column[6] = mean;
    select_ranks(static_cast<std::uint32_t>(n), risks, plan.merged_ranks.data(),
                 static_cast<int>(plan.merged_ranks.size()), found.data());
    for (int k = 1; k <= 5; ++k)
      column[k] = found[static_cast<std::size_t>(plan.statistic_at[k - 1])];
    for (std::int32_t k = 1; k <= n_statistics; ++k) plan.pct[k][j] = column[k];
    for (std::size_t g = 0; g < plan.grid_at.size(); ++g)
      plan.log->grid[static_cast<std::int32_t>(g) + 1][j] =
          found[static_cast<std::size_t>(plan.grid_at[g])];
    return;
  }
  if (plan.full_sort) {
    // The full sort forms its mean anew, as moment does: the check of the
    // sum formed above.
    realization_statistics(risks, n, plan.ranks, true, column);
  } else {
    column[6] = mean;
    select_ranks(static_cast<std::uint32_t>(n), risks, plan.ranks, 5, &column[1]);
  }
  for (std::int32_t k = 1; k <= n_statistics; ++k) plan.pct[k][j] = column[k];
  if (plan.grid_ranks.empty()) return;
  // The sort above only rearranged the risks: the r-th smallest is still the
  // r-th smallest.
  thread_local std::vector<double> found;
  found.resize(plan.grid_ranks.size());
  select_ranks(static_cast<std::uint32_t>(n), risks, plan.grid_ranks.data(),
               static_cast<int>(plan.grid_ranks.size()), found.data());
  for (std::size_t g = 0; g < found.size(); ++g)
    plan.log->grid[static_cast<std::int32_t>(g) + 1][j] = found[g];
}

// The arrays of one realization's draw.
struct draw_space {
  owned_dvector record{1, n_peaks};
  owned_ivector values;
  realization_draw draw;
  explicit draw_space(std::int32_t n_inner)
      : values(1, n_inner), draw{record.get(), values.get()} {}
};

// A spin loop's hint to the processor.
inline void relax() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Evicts the lines of values[1..n] from every cache. A finisher gives back
// the table values it has read this way, so that the drawing thread's stores
// when it refills the slot go to memory, instead of each waiting for another
// core to give up its copy of the line (which made the drawing four times
// slower when measured). No value changes.
void give_back(ivec values, std::int32_t n) {
#if defined(__SSE2__)
  const char* const first = reinterpret_cast<const char*>(&values[1]);
  const char* const end = reinterpret_cast<const char*>(&values[n] + 1);
  for (const char* p = first; p < end; p += 64) _mm_clflush(p);
  _mm_clflush(end - 1);
#else
  (void)values;
  (void)n;
#endif
}

// One realization in flight: the drawing thread fills it with realization j
// once `done` shows that its previous realization, j - n_slots, is
// finished, and publishes it through the hand-off's `drawn`; its finisher
// then sets `done` to j. On a cache line of its own.
struct alignas(64) slot {
  std::atomic<std::int32_t> done{0};
  draw_space* space = nullptr;
};

// The counters through which the threads meet, each on a cache line of its
// own: realizations 1..drawn are in their slots (one writer, the drawing
// thread), realizations 1..claimed have a finisher; watching counts the idle
// workers that poll for work, sleeping those that wait for the bell, which
// workers ring, and the drawing thread once at the end.
struct hand_off {
  std::int32_t n_outer = 0;
  alignas(64) std::atomic<std::int32_t> drawn{0};
  alignas(64) std::atomic<std::int32_t> claimed{0};
  alignas(64) std::atomic<std::int32_t> watching{0};
  std::atomic<std::int32_t> sleeping{0};
  std::atomic<std::uint32_t> bell{0};
};

// The first drawn realization without a finisher, now the caller's; 0 when
// every drawn one has a finisher.
std::int32_t claim(hand_off& h) {
  std::int32_t c = h.claimed.load(std::memory_order_relaxed);
  while (c < h.drawn.load(std::memory_order_acquire))
    if (h.claimed.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel,
                                        std::memory_order_relaxed))
      return c + 1;
  return 0;
}

// There is a realization to claim, or none is left.
bool worth_waking(const hand_off& h) {
  const std::int32_t c = h.claimed.load(std::memory_order_relaxed);
  return c >= h.n_outer || c < h.drawn.load(std::memory_order_acquire);
}

void ring(hand_off& h, bool everyone) {
  h.bell.fetch_add(1);
  if (everyone)
    h.bell.notify_all();
  else
    h.bell.notify_one();
}

// A worker's wait for something worth waking for. It spins first (new work
// usually comes within microseconds, and a sleeper costs its waker a system
// call); after spin_time it sleeps on the bell while another worker watches,
// and the last watcher naps and polls again. A worker that stops watching
// while others sleep wakes one to take over, so that the drawing thread
// never has to. The sleeper counts itself and reads the bell before it
// leaves the watch, which is what makes a watcher's leaving see it.
void wait_for_work(hand_off& h) {
  constexpr auto spin_time = std::chrono::microseconds(50);
  constexpr auto nap = std::chrono::microseconds(50);
  h.watching.fetch_add(1);
  for (;;) {
    const auto until = std::chrono::steady_clock::now() + spin_time;
    do {
      for (int spin = 0; spin < 64; ++spin) {
        if (worth_waking(h)) {
          if (h.watching.fetch_sub(1) == 1 && h.sleeping.load() > 0) ring(h, false);
          return;
        }
        relax();
      }
    } while (std::chrono::steady_clock::now() < until);
    h.sleeping.fetch_add(1);
    const std::uint32_t seen = h.bell.load();
    const bool others_watch = h.watching.fetch_sub(1) > 1;
    if (others_watch && !worth_waking(h)) h.bell.wait(seen);
    h.watching.fetch_add(1);
    h.sleeping.fetch_sub(1);
    if (!others_watch) std::this_thread::sleep_for(nap);
  }
}

void run_parallel(const run_setup& setup, const finish_plan& plan,
                  const loop_options& options, std::int32_t* generator) {
  const std::int32_t n_outer = setup.n_outer, n_inner = setup.n_inner;
  // Two realizations in flight per worker, and two more, keep every worker
  // busy while the drawing thread fills the next slot and bound the memory
  // whatever the counts. Realization j always goes to slot (j - 1) mod n_slots.
  const std::int32_t n_workers = std::min(options.workers, n_outer);
  const std::int32_t n_slots = std::min(2 * n_workers + 2, n_outer);
  std::vector<slot> slots(static_cast<std::size_t>(n_slots));
  std::vector<draw_space> spaces;
  spaces.reserve(slots.size());
  for (auto& s : slots) s.space = &spaces.emplace_back(n_inner);
  hand_off h;
  h.n_outer = n_outer;

  auto finish = [&](std::int32_t k, dvec risks) {
    slot& s = slots[static_cast<std::size_t>((k - 1) % n_slots)];
    finish_realization(s.space->draw, n_inner, risks, plan, k);
    give_back(s.space->draw.values, n_inner);
    s.done.store(k, std::memory_order_release);
  };
  auto worker = [&] {
    const owned_dvector risks(1, n_inner);
    for (;;) {
      if (const std::int32_t k = claim(h)) {
        // More waiting behind it: one more hand, which does the same.
        if (h.sleeping.load() > 0 && worth_waking(h)) ring(h, false);
        finish(k, risks.get());
      } else if (h.claimed.load(std::memory_order_relaxed) >= n_outer) {
        break;
      } else {
        wait_for_work(h);
      }
    }
    ring(h, true);
  };
  // The first worker starts the others, so that the drawing thread can start
  // drawing at once.
  std::vector<std::thread> workers;
  // A thread that cannot start ends the run, from the drawing thread, which
  // looks after each realization it draws.
  std::atomic<bool> start_failed{false};
  std::string start_failure;
  auto start_failed_with = [&](std::int32_t t, const std::system_error& e) {
    start_failure = "could not start worker thread " + std::to_string(t) + " of " +
                    std::to_string(n_workers) + ": " + e.what();
    start_failed.store(true, std::memory_order_release);
  };
  std::thread first;
  try {
    first = std::thread([&] {
      for (std::int32_t t = 2; t <= n_workers; ++t) {
        try {
          workers.emplace_back(worker);
        } catch (const std::system_error& e) {
          start_failed_with(t, e);
          return;
        }
      }
      worker();
    });
  } catch (const std::system_error& e) {
    start_failed_with(1, e);
  }

  const owned_dvector risks(1, n_inner);
  for (std::int32_t j = 1; j <= n_outer; ++j) {
    slot& s = slots[static_cast<std::size_t>((j - 1) % n_slots)];
    // Every slot taken: finish a realization here rather than wait.
    while (s.done.load(std::memory_order_acquire) < j - n_slots) {
      if (const std::int32_t k = claim(h))
        finish(k, risks.get());
      else
        relax();
    }
    if (start_failed.load(std::memory_order_acquire)) fatal_error(start_failure);
    draw_realization(setup, j, &s.space->draw, generator, options.log);
    h.drawn.store(j, std::memory_order_release);
  }
  while (const std::int32_t k = claim(h)) finish(k, risks.get());
  ring(h, true);
  if (first.joinable()) first.join();
  for (auto& t : workers) t.join();
  if (start_failed.load(std::memory_order_acquire)) fatal_error(start_failure);
}

}  // namespace

void run_nested_loop(run_state_t* state, dmat pct, std::int32_t* generator,
                     const loop_options& options) {
  const run_setup& setup = state->setup;
  const std::int32_t n_outer = setup.n_outer;
  const std::int32_t n_inner = setup.n_inner;
  state->start_time = std::time(nullptr);
  state->recorded_seed = *generator;
  const finish_plan plan = make_plan(n_inner, pct, options);

  if (options.workers > 0) {
    run_parallel(setup, plan, options, generator);
  } else {
    draw_space space(n_inner);
    const owned_dvector risks(1, n_inner);
    for (std::int32_t j = 1; j <= n_outer; ++j) {
      draw_realization(setup, j, &space.draw, generator, options.log);
      finish_realization(space.draw, n_inner, risks.get(), plan, j);
    }
  }

  if (options.log != nullptr)
    for (std::int32_t k = 1; k <= n_statistics; ++k)
      for (std::int32_t j = 1; j <= n_outer; ++j)
        options.log->statistics[k][j] = pct[k][j];
  std::printf("\n Sorting ...");
  sort_rows(pct, n_statistics, n_outer);
  write_percentile_file(state->percentile, pct, n_outer);
  check_written(state->percentile, "percentile file", setup.percentile_name);
}

}  // namespace peakrisk
