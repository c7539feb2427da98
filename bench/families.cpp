// Micro-benchmarks of the parametric families: one fit of a 36-peak
// bootstrap resample (once per realization), the truncated draw of a year
// with its decimal logarithm (once per inner draw), in blocks of 512 as the
// finishing would call it, and the record's goodness of fit with its
// parametric bootstrap (once per run).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "peakrisk/peakrisk.hpp"

namespace {

using namespace peakrisk;

// The bundled example's 36 peaks, sorted.
owned_dvector example_record() {
  const double peaks[36] = {42.8,  60.4, 43.4, 41.7, 31.6, 43.6, 79.2, 58.1, 76.5,
                            53.7,  57.3, 52.2, 22.7, 70.5, 60.3, 60.1, 22.4, 21.9,
                            32.2,  38.9, 55.1, 47.0, 60.7, 36.0, 55.2, 57.3, 35.6,
                            104.0, 61.7, 82.3, 36.3, 34.4, 41.1, 45.8, 63.8, 53.7};
  owned_dvector x(1, 36);
  for (std::int32_t i = 1; i <= 36; ++i) x[i] = peaks[i - 1];
  sort(36, x.get());
  return x;
}

// 64 bootstrap resamples of the example, as realizations draw them.
std::vector<owned_dvector> resamples() {
  const owned_dvector record = example_record();
  generator g = seeded_generator(1000000);
  std::vector<owned_dvector> r;
  for (int i = 0; i < 64; ++i) {
    r.emplace_back(1, 36);
    resample_sorted_peaks(36, record.get(), r.back().get(), g);
  }
  return r;
}

// One fit per iteration, the resamples taken in turn.
void BM_family_fit(benchmark::State& state) {
  const family f = static_cast<family>(state.range(0));
  const std::vector<owned_dvector> r = resamples();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fit_family(f, 36, r[i].get()).parameters[0]);
    i = (i + 1) & 63;
  }
  state.SetLabel(row_of(f).name);
}
BENCHMARK(BM_family_fit)->DenseRange(1, 4);

// The year's draw and its log10 over the example's allowed interval [5, 400],
// per year, in blocks of 512 uniforms: the array form on each path of
// lanes.hpp (second argument 0 to 3; a path the processor lacks is
// skipped), and one at a time (4).
void BM_family_draws_log10(benchmark::State& state) {
  const family f = static_cast<family>(state.range(0));
  const bool one_at_a_time = state.range(1) == 4;
  const auto path = static_cast<lane_path>(one_at_a_time ? 0 : state.range(1));
  if (!has_lane_path(path)) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  const owned_dvector record = example_record();
  const family_interval t = truncate(fit_family(f, 36, record.get()), 5.0, 400.0);
  const owned_dvector u(1, 512), y(1, 512);
  generator g = seeded_generator(1000000);
  for (std::int32_t i = 1; i <= 512; ++i) u[i] = uniform01(g);
  for (auto _ : state) {
    if (one_at_a_time) {
      for (std::int32_t i = 1; i <= 512; ++i) y[i] = draw_log10(t, u[i]);
    } else {
      draws_log10(path, t, 512, u.get(), y.get());
    }
    benchmark::DoNotOptimize(y[512]);
  }
  state.SetItemsProcessed(state.iterations() * 512);
  state.SetLabel(std::string(row_of(f).name) + " " +
                 (one_at_a_time ? "one at a time" : std::string(lane_path_name(path))));
}
BENCHMARK(BM_family_draws_log10)->ArgsProduct({{1, 2, 3, 4}, {0, 1, 2, 3, 4}});

// The default model's year for comparison: peak_quantiles then the array
// log10, the finishing's two steps.
void BM_empirical_tail_draws_log10(benchmark::State& state) {
  const owned_dvector record = example_record();
  const double scale = tail_scale(36, 3, record.get());
  const owned_ivector values(1, 512);
  generator g = seeded_generator(1000000);
  draw_table_values(1, largest_table_value, 512, values.get(), g);
  const owned_dvector q(1, 512);
  for (auto _ : state) {
    peak_quantiles(36, 3, record.get(), scale, 512, values.get(), q.get());
    portable_log10s(widest_lane_path(), 512, q.get(), q.get());
    benchmark::DoNotOptimize(q[512]);
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_empirical_tail_draws_log10);

// The record's row of the fits table: fit, errors, statistics and the
// 999-sample bootstrap (per family; 0 is the empirical tail).
void BM_record_fit_row(benchmark::State& state) {
  const family f = static_cast<family>(state.range(0));
  const owned_dvector record = example_record();
  const dvec x = record.get();
  for (auto _ : state) {
    if (f == family::empirical_tail) {
      const tail_fit t = fit_tail(36, 3, x);
      benchmark::DoNotOptimize(tail_bootstrap(t, 7).ad_p);
    } else {
      const family_fit fit = fit_family(f, 36, x);
      benchmark::DoNotOptimize(standard_errors(fit, 36, x).se[0]);
      benchmark::DoNotOptimize(goodness_of_fit(fit, 36, x).ad);
      benchmark::DoNotOptimize(parametric_bootstrap(fit, 36, x, 7).ad_p);
    }
  }
  state.SetLabel(row_of(f).name);
}
BENCHMARK(BM_record_fit_row)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The trend test of a 36-year record.
void BM_mann_kendall(benchmark::State& state) {
  const owned_dvector record = example_record();
  owned_dvector years(1, 36);
  for (std::int32_t i = 1; i <= 36; ++i) years[i] = 1986.0 + i;
  for (auto _ : state)
    benchmark::DoNotOptimize(mann_kendall(36, years.get(), record.get()).p_value);
}
BENCHMARK(BM_mann_kendall);

}  // namespace
