#include "peakrisk/run/hand_off.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <sched.h>
#define PEAKRISK_PLACED_START 1
#endif

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace peakrisk {

namespace {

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
  realization_draw* draw = nullptr;
};

// The counters through which the threads meet, each on a cache line of its
// own: realizations 1..drawn are in their slots (one writer, the drawing
// thread), realizations 1..claimed have a finisher, and none beyond `last`
// will be drawn (n_outer, or fewer once the drawing has failed); watching
// counts the idle workers that poll for work, sleeping those that wait for
// the bell, which workers ring, and the drawing thread once at the end.
struct hand_off {
  alignas(64) std::atomic<std::int32_t> drawn{0};
  alignas(64) std::atomic<std::int32_t> claimed{0};
  alignas(64) std::atomic<std::int32_t> last{0};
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

bool all_claimed(const hand_off& h) {
  return h.claimed.load(std::memory_order_relaxed) >=
         h.last.load(std::memory_order_acquire);
}

// There is a realization to claim, or none is left.
bool worth_waking(const hand_off& h) {
  const std::int32_t c = h.claimed.load(std::memory_order_relaxed);
  return c >= h.last.load(std::memory_order_acquire) ||
         c < h.drawn.load(std::memory_order_acquire);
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

// A thread begun away from the processor of the thread that makes it. A new
// thread starts on its maker's processor and, while the maker runs on,
// waits there for its turn: measured on a loaded machine, the first worker
// began 2 to 4 ms late in about half of the runs, and the drawing thread
// meanwhile finished 30 to 50 realizations itself. Begun on the other
// processors the process may use, the thread then allows itself every one
// of them again. Where there is no other processor, or no such call, it is
// an ordinary thread.
struct placed_thread {
  std::function<void()> body;
  std::thread plain;
#if defined(PEAKRISK_PLACED_START)
  cpu_set_t allowed;
  pthread_t id{};
  bool placed = false;
#endif
};

#if defined(PEAKRISK_PLACED_START)
void* run_placed(void* thread) {
  placed_thread& t = *static_cast<placed_thread*>(thread);
  pthread_setaffinity_np(pthread_self(), sizeof t.allowed, &t.allowed);
  t.body();
  return nullptr;
}
#endif

// Starts t.body on its own thread; std::system_error, as std::thread
// throws it, when no thread can start.
void start_placed(placed_thread& t) {
#if defined(PEAKRISK_PLACED_START)
  const int here = sched_getcpu();
  if (here >= 0 && sched_getaffinity(0, sizeof t.allowed, &t.allowed) == 0 &&
      CPU_ISSET(here, &t.allowed) && CPU_COUNT(&t.allowed) > 1) {
    cpu_set_t others = t.allowed;
    CPU_CLR(here, &others);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
      t.placed = pthread_attr_setaffinity_np(&attr, sizeof others, &others) == 0 &&
                 pthread_create(&t.id, &attr, run_placed, &t) == 0;
      pthread_attr_destroy(&attr);
      if (t.placed) return;
    }
  }
#endif
  t.plain = std::thread(t.body);
}

void join_placed(placed_thread& t) {
#if defined(PEAKRISK_PLACED_START)
  if (t.placed) {
    pthread_join(t.id, nullptr);
    t.placed = false;
    return;
  }
#endif
  if (t.plain.joinable()) t.plain.join();
}

// A finisher's own work space: the risks of a realization and the grid's
// selected values, made before any thread starts so that no thread
// allocates.
struct finisher_space {
  finisher_space(std::int32_t n_inner, std::size_t n_found) : risks(1, n_inner) {
    found.reserve(n_found);
  }
  owned_dvector risks;
  std::vector<double> found;
};

}  // namespace

step_result run_parallel(const run_setup& setup, const finish_plan& plan,
                         std::int32_t first, std::int32_t last, std::int32_t workers,
                         generator& g, realization_log* log, const loop_hooks& hooks) {
  // The counters and slots count the realizations of this call, 1..n_outer;
  // realization i is the run's first + i - 1.
  const std::int32_t n_outer = last - first + 1, n_inner = setup.n_inner;
  // Two realizations in flight per worker, and two more, keep every worker
  // busy while the drawing thread fills the next slot and bound the memory
  // whatever the counts.
  const std::int32_t n_workers = std::min(workers, n_outer);
  const std::int32_t n_slots = std::min(2 * n_workers + 2, n_outer);
  std::vector<slot> slots(static_cast<std::size_t>(n_slots));
  std::vector<realization_draw> draws;
  draws.reserve(slots.size());
  for (auto& s : slots) s.draw = &draws.emplace_back(setup.record.n, n_inner);
  const std::size_t n_found = plan.merged_ranks.size() + plan.further.size();
  std::vector<finisher_space> spaces;
  spaces.reserve(static_cast<std::size_t>(n_workers) + 1);
  for (std::int32_t t = 0; t <= n_workers; ++t) spaces.emplace_back(n_inner, n_found);
  hand_off h;
  h.last.store(n_outer);

  auto finish = [&](std::int32_t k, finisher_space& space) {
    slot& s = slots[static_cast<std::size_t>((k - 1) % n_slots)];
    finish_realization(*s.draw, space.risks.get(), plan, first + k - 1, space.found);
    give_back(s.draw->values.get(), n_inner);
    s.done.store(k, std::memory_order_release);
  };
  auto worker = [&](finisher_space& space) {
    for (;;) {
      if (const std::int32_t k = claim(h)) {
        // More waiting behind it: one more hand, which does the same.
        if (h.sleeping.load() > 0 && worth_waking(h)) ring(h, false);
        finish(k, space);
      } else if (all_claimed(h)) {
        break;
      } else {
        wait_for_work(h);
      }
    }
    ring(h, true);
  };
  // The first worker starts the others, so that the drawing thread can start
  // drawing at once. A thread that cannot start ends the run, from the
  // drawing thread, which looks after each realization it draws.
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(n_workers));
  std::atomic<bool> start_failed{false};
  std::string start_failure;
  auto start_failed_with = [&](std::int32_t t, const std::system_error& e) {
    start_failure = "could not start worker thread " + std::to_string(t) + " of " +
                    std::to_string(n_workers) + ": " + e.what();
    start_failed.store(true, std::memory_order_release);
  };
  // The threads it starts take the processors it allows itself, all of them.
  placed_thread starter;
  starter.body = [&] {
    for (std::int32_t t = 2; t <= n_workers; ++t) {
      try {
        threads.emplace_back(worker, std::ref(spaces[static_cast<std::size_t>(t)]));
      } catch (const std::system_error& e) {
        start_failed_with(t, e);
        break;
      }
    }
    worker(spaces[1]);
  };
  try {
    start_placed(starter);
  } catch (const std::system_error& e) {
    start_failed_with(1, e);
  }

  step_result ended;
  for (std::int32_t j = 1; j <= n_outer && !ended; ++j) {
    slot& s = slots[static_cast<std::size_t>((j - 1) % n_slots)];
    // Every slot taken: finish a realization here rather than wait.
    while (s.done.load(std::memory_order_acquire) < j - n_slots) {
      if (const std::int32_t k = claim(h))
        finish(k, spaces[0]);
      else
        relax();
    }
    if (start_failed.load(std::memory_order_acquire))
      ended = failure{start_failure};
    else
      ended = draw_realization(setup, first + j - 1, *s.draw, g, log, hooks);
    if (ended)
      h.last.store(j - 1, std::memory_order_release);
    else
      h.drawn.store(j, std::memory_order_release);
  }
  while (const std::int32_t k = claim(h)) finish(k, spaces[0]);
  ring(h, true);
  join_placed(starter);
  for (auto& t : threads) t.join();
  if (!ended && start_failed.load(std::memory_order_acquire))
    ended = failure{start_failure};
  return ended;
}

}  // namespace peakrisk
