#include "peakrisk/driver/simulation.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

#include "peakrisk/driver/format.hpp"
#include "peakrisk/driver/output.hpp"
#include "peakrisk/driver/sampling.hpp"
#include "peakrisk/model/dose_response.hpp"
#include "peakrisk/model/peaks.hpp"
#include "peakrisk/numeric/moment.hpp"
#include "peakrisk/numeric/rounding.hpp"
#include "peakrisk/numeric/select.hpp"
#include "peakrisk/numeric/sort.hpp"
#include "peakrisk/random/normal_cdf.hpp"

namespace peakrisk {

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
    std::fprintf(out, "%10.5lf %10.5lf", q, 1.0 - q);
    for (std::int32_t k = 1; k <= n_statistics; ++k) {
      std::fputs("  ", out);
      write_exponent(out, pct[k][index], 10, 4);
    }
    std::fputc('\n', out);
  }
}

void draw_realization(const run_setup& setup, dvec resample, std::int32_t j,
                      std::int32_t n, dvec conc, double* slope, double* intercept,
                      std::int32_t* generator, realization_log* log) {
  resample_peaks(n_peaks, setup.peaks.get(), resample, 1, generator);
  const double scale = tail_scale(n_peaks, n_tail, resample);
  draw_dose_response(setup.slope, setup.slope_se, setup.intercept, setup.intercept_se,
                     setup.rho, slope, intercept, generator);
  if (log != nullptr) {
    double sum = 0.0;
    for (std::int32_t i = 1; i <= n_peaks; ++i) sum += resample[i];
    log->slope[j] = *slope;
    log->intercept[j] = *intercept;
    log->resample_mean[j] = sum / n_peaks;
    log->resample_scale[j] = scale;
    log->resample_max[j] = resample[n_peaks];
  }
  if (j % progress_every == 0)
    std::printf("%5ld %9.4lf\n", static_cast<long>(j),
                static_cast<double>(j) / setup.n_outer);
  check_reachable(n_peaks, n_tail, resample, scale, setup.min_conc, setup.max_conc, j);
  const dvec x = resample;
  const double lo = setup.min_conc, hi = setup.max_conc;
  for (std::int32_t i = 1; i <= n; ++i)
    conc[i] = draw_accepted(n_peaks, n_tail, x, scale, lo, hi, j, generator);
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

// The rest of realization j: the risks of its concentrations (in place), its
// statistics into column j of pct, its grid into the log's column j.
void finish_realization(dvec values, std::int32_t n, double slope, double intercept,
                        const finish_plan& plan, std::int32_t j) {
  for (std::int32_t i = 1; i <= n; ++i)
    values[i] = normal_cdf(std::log10(values[i]) * slope + intercept);
  double column[7];
  if (!plan.merged_ranks.empty()) {
    // One selection of the five ranks and the grid's together: the same
    // exact order statistics as two selections, for one pass fewer over the
    // risks.
    thread_local std::vector<double> found;
    found.resize(plan.merged_ranks.size());
    column[6] = realization_mean(values, n);
    select_ranks(static_cast<std::uint32_t>(n), values, plan.merged_ranks.data(),
                 static_cast<int>(plan.merged_ranks.size()), found.data());
    for (int k = 1; k <= 5; ++k)
      column[k] = found[static_cast<std::size_t>(plan.statistic_at[k - 1])];
    for (std::int32_t k = 1; k <= n_statistics; ++k) plan.pct[k][j] = column[k];
    for (std::size_t g = 0; g < plan.grid_at.size(); ++g)
      plan.log->grid[static_cast<std::int32_t>(g) + 1][j] =
          found[static_cast<std::size_t>(plan.grid_at[g])];
    return;
  }
  realization_statistics(values, n, plan.ranks, plan.full_sort, column);
  for (std::int32_t k = 1; k <= n_statistics; ++k) plan.pct[k][j] = column[k];
  if (plan.grid_ranks.empty()) return;
  // The sort above only rearranged the risks: the r-th smallest is still the
  // r-th smallest.
  thread_local std::vector<double> found;
  found.resize(plan.grid_ranks.size());
  select_ranks(static_cast<std::uint32_t>(n), values, plan.grid_ranks.data(),
               static_cast<int>(plan.grid_ranks.size()), found.data());
  for (std::size_t g = 0; g < found.size(); ++g)
    plan.log->grid[static_cast<std::int32_t>(g) + 1][j] = found[g];
}

// One realization in flight: the drawing thread fills it with realization
// `ready`, a worker finishes it and sets `done`. Each counter only grows, and
// each has one writer, so the two threads meet without a lock. Slots sit on
// cache lines of their own.
struct alignas(64) slot {
  std::atomic<std::int32_t> ready{0};
  std::atomic<std::int32_t> done{0};
  double slope = 0.0;
  double intercept = 0.0;
  dvec values;
};

// Waits until counter reaches at least target: a short spin first (the wait
// is usually short, and a sleeping waiter would cost its waker a system
// call), then the blocking wait of the atomic.
void wait_for(const std::atomic<std::int32_t>& counter, std::int32_t target) {
  for (int spin = 0; spin < 4096; ++spin)
    if (counter.load(std::memory_order_acquire) >= target) return;
  for (std::int32_t seen; (seen = counter.load(std::memory_order_acquire)) < target;)
    counter.wait(seen, std::memory_order_acquire);
}

void run_parallel(const run_setup& setup, dvec resample, const finish_plan& plan,
                  const loop_options& options, std::int32_t* generator) {
  const std::int32_t n_outer = setup.n_outer, n_inner = setup.n_inner;
  // Two realizations in flight per worker keep every worker busy while the
  // drawing thread fills the next slot, and bound the memory whatever the
  // counts. Realization j always goes to slot (j - 1) mod n_slots.
  const std::int32_t n_workers = std::min(options.workers, n_outer);
  const std::int32_t n_slots = std::min(2 * n_workers, n_outer);
  std::vector<slot> slots(static_cast<std::size_t>(n_slots));
  std::vector<owned_dvector> values;
  values.reserve(slots.size());
  for (auto& s : slots) s.values = values.emplace_back(1, n_inner).get();
  std::atomic<std::int32_t> next_claim{0};

  auto worker = [&] {
    for (;;) {
      const std::int32_t j = next_claim.fetch_add(1, std::memory_order_relaxed) + 1;
      if (j > n_outer) return;
      slot& w = slots[static_cast<std::size_t>((j - 1) % n_slots)];
      wait_for(w.ready, j);
      finish_realization(w.values, n_inner, w.slope, w.intercept, plan, j);
      w.done.store(j, std::memory_order_release);
      w.done.notify_one();
    }
  };
  std::vector<std::thread> workers;
  for (std::int32_t t = 0; t < n_workers; ++t) workers.emplace_back(worker);

  for (std::int32_t j = 1; j <= n_outer; ++j) {
    slot& w = slots[static_cast<std::size_t>((j - 1) % n_slots)];
    wait_for(w.done, j - n_slots);  // the slot's previous realization is finished
    draw_realization(setup, resample, j, n_inner, w.values, &w.slope, &w.intercept,
                     generator, options.log);
    w.ready.store(j, std::memory_order_release);
    w.ready.notify_one();
  }
  for (auto& t : workers) t.join();
}

}  // namespace

void run_nested_loop(run_state_t* state, dmat pct, std::int32_t* generator,
                     const loop_options& options) {
  const run_setup& setup = state->setup;
  const std::int32_t n_outer = setup.n_outer;
  const std::int32_t n_inner = setup.n_inner;
  const owned_dvector resample(1, n_peaks);
  state->start_time = std::time(nullptr);
  state->recorded_seed = *generator;
  const finish_plan plan = make_plan(n_inner, pct, options);

  if (options.workers > 0) {
    run_parallel(setup, resample.get(), plan, options, generator);
  } else {
    const owned_dvector owner(1, n_inner);
    const dvec risks = owner.get();
    for (std::int32_t j = 1; j <= n_outer; ++j) {
      double slope = 0.0, intercept = 0.0;
      draw_realization(setup, resample.get(), j, n_inner, risks, &slope, &intercept,
                       generator, options.log);
      finish_realization(risks, n_inner, slope, intercept, plan, j);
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
