// Micro-benchmarks of the pieces that run once per inner simulation or once
// per realization.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "peakrisk/engine/resources.hpp"
#include "peakrisk/peakrisk.hpp"
#include "peakrisk/program/reproduce.hpp"

namespace {

using namespace peakrisk;

// A sorted record of n peaks (36 by default) with a long upper tail, over
// the same range whatever n.
owned_dvector bench_record(std::int32_t n = 36) {
  owned_dvector x(1, n);
  for (std::int32_t i = 1; i <= n; ++i) {
    const double at = 36.0 * i / n;
    x[i] = 5.0 + 2.0 * at + (at > 30.0 ? 10.0 * (at - 30.0) : 0.0);
  }
  return x;
}

void BM_uniform01(benchmark::State& state) {
  std::int32_t seed = seed_from_time(1000000);
  for (auto _ : state) benchmark::DoNotOptimize(uniform01(&seed));
}
BENCHMARK(BM_uniform01);

// Per table value handed out: every value accepted, as in a wide interval.
void BM_draw_table_values(benchmark::State& state) {
  std::int32_t seed = seed_from_time(1000000);
  const owned_ivector values(1, 10000);
  for (auto _ : state) {
    draw_table_values(1, largest_table_value, 10000, values.get(), &seed);
    benchmark::DoNotOptimize(values[10000]);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_draw_table_values);

// The exact acceptance range of one realization: a bound in the anchor
// segment, one in the body, one in the tail.
void BM_accepted_values(benchmark::State& state) {
  const owned_dvector record = bench_record();
  const dvec x = record.get();
  const double scale = tail_scale(36, 3, x);
  const double lo = state.range(0) == 0 ? 1.0 : 20.0,
               hi = state.range(0) == 0 ? 1e9 : 150.0;
  for (auto _ : state) benchmark::DoNotOptimize(accepted_values(36, 3, x, scale, lo, hi));
}
BENCHMARK(BM_accepted_values)->Arg(0)->Arg(1);

void BM_peak_quantile(benchmark::State& state) {
  const owned_dvector record = bench_record();
  const dvec x = record.get();
  const double scale = tail_scale(36, 3, x);
  std::vector<double> u(4096);
  std::int32_t seed = seed_from_time(1000000);
  for (double& v : u) v = uniform01(&seed);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(peak_quantile(36, 3, x, scale, u[i]));
    i = (i + 1) & 4095;
  }
}
BENCHMARK(BM_peak_quantile);

void BM_normal_cdf(benchmark::State& state) {
  std::vector<double> z(4096);
  std::int32_t seed = seed_from_time(1000000);
  for (double& v : z) v = 6.0 * uniform01(&seed) - 4.0;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(normal_cdf(z[i]));
    i = (i + 1) & 4095;
  }
}
BENCHMARK(BM_normal_cdf);

// The staged forms, per value, over blocks of 512 as the finishing uses them,
// for records of 36 peaks and longer ones.
void BM_peak_quantiles(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const owned_dvector record = bench_record(n);
  const double scale = tail_scale(n, 3, record.get());
  const owned_ivector values(1, 512);
  std::int32_t seed = seed_from_time(1000000);
  draw_table_values(1, largest_table_value, 512, values.get(), &seed);
  const owned_dvector q(1, 512);
  for (auto _ : state) {
    peak_quantiles(n, 3, record.get(), scale, 512, values.get(), q.get());
    benchmark::DoNotOptimize(q[512]);
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_peak_quantiles)->Arg(36)->Arg(64)->Arg(65)->Arg(1000)->Arg(10000);

// On each path of lanes.hpp (the argument), as BM_portable_array.
void BM_normal_cdfs(benchmark::State& state) {
  const auto path = static_cast<lane_path>(state.range(0));
  if (!has_lane_path(path)) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  state.SetLabel(std::string(lane_path_name(path)));
  const owned_dvector z(1, 512), p(1, 512);
  std::int32_t seed = seed_from_time(1000000);
  for (std::int32_t i = 1; i <= 512; ++i) z[i] = 6.0 * uniform01(&seed) - 4.0;
  double sum = 0.0;
  for (auto _ : state) {
    normal_cdfs_summed(path, 512, z.get(), p.get(), &sum);
    benchmark::DoNotOptimize(p[512]);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_normal_cdfs)->DenseRange(0, 3);

// The bootstrap of a realization's record: counting the positions, as a
// realization draws it, and drawing and sorting, which gives the same.
void BM_bootstrap(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const owned_dvector record = bench_record(n);
  const owned_dvector resample(1, n);
  generator g = seeded_generator(1000000);
  for (auto _ : state) {
    if (state.range(1) == 0)
      resample_sorted_peaks(n, record.get(), resample.get(), g);
    else
      resample_peaks(n, record.get(), resample.get(), 1, g);
    benchmark::DoNotOptimize(tail_scale(n, 3, resample.get()));
  }
}
BENCHMARK(BM_bootstrap)->ArgsProduct({{36, 1000, 10000}, {0, 1}});

// The machine-independent logarithm and exponential over blocks of 512, as
// the finishing calls them, on arguments uniform over [lo, hi), on each
// path of lanes.hpp (the argument; a path the processor lacks is skipped).
void BM_portable_array(benchmark::State& state,
                       void (*form)(lane_path, std::int32_t, dvec, dvec), double lo,
                       double hi) {
  const auto path = static_cast<lane_path>(state.range(0));
  if (!has_lane_path(path)) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  state.SetLabel(std::string(lane_path_name(path)));
  const owned_dvector c(1, 512), y(1, 512);
  std::int32_t seed = seed_from_time(1000000);
  for (std::int32_t i = 1; i <= 512; ++i) c[i] = lo + (hi - lo) * uniform01(&seed);
  for (auto _ : state) {
    form(path, 512, c.get(), y.get());
    benchmark::DoNotOptimize(y[512]);
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK_CAPTURE(BM_portable_array, log10s, portable_log10s, 0.5, 150.5)
    ->DenseRange(0, 3);
BENCHMARK_CAPTURE(BM_portable_array, logs, portable_logs, 0.5, 150.5)->DenseRange(0, 3);
BENCHMARK_CAPTURE(BM_portable_array, exps, portable_exps, -8.0, 0.0)->DenseRange(0, 3);

void BM_log10(benchmark::State& state) {
  std::vector<double> c(4096);
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = 0.5 + 0.1 * i;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::log10(c[i]));
    i = (i + 1) & 4095;
  }
}
BENCHMARK(BM_log10);

// Mean and the five percentiles of one realization's risks; each iteration
// first copies the unsorted risks back (a small part of the time).
void realization(benchmark::State& state, bool full_sort) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  std::vector<double> risks(static_cast<std::size_t>(n));
  std::int32_t seed = seed_from_time(1000000);
  for (double& r : risks) r = normal_cdf(4.0 * uniform01(&seed) - 3.0);
  const owned_dvector owner(1, n);
  const dvec work = owner.get();
  std::int32_t ranks[5];
  percentile_ranks(n, ranks);
  double column[7];
  for (auto _ : state) {
    for (std::int32_t i = 1; i <= n; ++i)
      work[i] = risks[static_cast<std::size_t>(i - 1)];
    realization_statistics(work, n, ranks, full_sort, column);
    benchmark::DoNotOptimize(column);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_statistics_select(benchmark::State& state) {
  realization(state, false);
}
void BM_statistics_full_sort(benchmark::State& state) {
  realization(state, true);
}
BENCHMARK(BM_statistics_select)->Arg(1000)->Arg(10000);
BENCHMARK(BM_statistics_full_sort)->Arg(1000)->Arg(10000);

// One realization's order statistics over n risks: the five percentile
// ranks alone (a plain run), or with the 99 ranks of the further outputs'
// grid merged in. The second argument is the width of the probits: 2 spreads
// the risks over about two decades, as in the bundled example; 6 over many.
// The third is the percentage of risks that repeat one of 13 values, as a
// resampled record's repeated peaks make them (about 36 in 100 of a
// realization's risks).
void select_risks(benchmark::State& state, bool with_grid) {
  const auto path = static_cast<lane_path>(state.range(3));
  if (!has_lane_path(path)) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  state.SetLabel(std::string(lane_path_name(path)));
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto width = static_cast<double>(state.range(1));
  const double repeated = static_cast<double>(state.range(2)) / 100.0;
  std::vector<double> risks(static_cast<std::size_t>(n));
  std::int32_t seed = seed_from_time(1000000);
  for (double& r : risks) {
    const double u = uniform01(&seed);
    r = u < repeated ? normal_cdf(-0.5 - width * std::floor(u / repeated * 13) / 13)
                     : normal_cdf(-0.5 - width * uniform01(&seed));
  }
  std::vector<std::int32_t> ranks(5);
  percentile_ranks(n, ranks.data());
  if (with_grid)
    for (std::int32_t g = 1; g <= 99; ++g) ranks.push_back(grid_rank(n, g / 100.0));
  std::sort(ranks.begin(), ranks.end());
  std::vector<double> found(ranks.size());
  const owned_dvector owner(1, n);
  const dvec work = owner.get();
  for (auto _ : state) {
    for (std::int32_t i = 1; i <= n; ++i)
      work[i] = risks[static_cast<std::size_t>(i - 1)];
    select_ranks(path, static_cast<std::uint32_t>(n), work, ranks.data(),
                 static_cast<int>(ranks.size()), found.data());
    benchmark::DoNotOptimize(found.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_select_five_ranks(benchmark::State& state) {
  select_risks(state, false);
}
void BM_select_with_grid(benchmark::State& state) {
  select_risks(state, true);
}
// The fourth argument is the path of lanes.hpp, as BM_portable_array's.
BENCHMARK(BM_select_five_ranks)
    ->ArgsProduct({{10000, 100000}, {2, 6}, {0, 36}, {0, 1, 2, 3}});
BENCHMARK(BM_select_with_grid)->ArgsProduct({{10000, 100000}, {2, 6}, {0, 36}, {1, 3}});

// The seed search of --seed-from-report over the 97201 clock values of an
// hour under every zone, for intervals that accept a fraction 1e-2, 1.7e-4
// (150 to 151 on the bundled example) and 1e-5 of the draws: the report's
// clock value found (first argument 1), or none, so that every candidate
// found in the window is replayed and the --seed values are tried too.
void BM_seed_search(benchmark::State& state) {
  const double fractions[] = {1e-2, 1.7e-4, 1e-5};
  const double p = fractions[state.range(0)];
  const value_range accepted{
      1000000000, 1000000000 + static_cast<std::int32_t>(p * largest_table_value)};
  const std::time_t clock = 1798158827;
  generator g = seeded_generator(state.range(1) == 1 ? clock : 123456789);
  const owned_ivector values(1, n_nominal);
  draw_nominal_values(accepted, values.get(), g);
  report_record record;
  const std::time_t start = clock + 1;
  gmtime_r(&start, &record.start);
  record.seed = g.state;
  search_hooks hooks;
  hooks.threads = usable_cores();
  for (auto _ : state) benchmark::DoNotOptimize(find_seed_time(accepted, record, hooks));
}
BENCHMARK(BM_seed_search)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
