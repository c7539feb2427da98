// The engine to JavaScript through a plain C interface, for the page's
// workers and the tests under Node (engine.js is its one caller): the bytes
// of the input in, a result whose parts engine.js copies out and then frees.
// A run is one call (peakrisk_web_run), or a run in steps (engine/stages.hpp)
// whose batches of draws finishers, other instances of the module with the
// same request, finish.
#include <emscripten.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "peakrisk/engine.hpp"
#include "peakrisk/engine/stages.hpp"

namespace {

// The run's progress to the module's onProgress, if it has one.
EM_JS(void, report_progress, (int done, int total), {
  if (Module["onProgress"]) Module["onProgress"](done, total);
});

// The parts of a result: 0 the console, 1 the diagnostics, then the files in
// the order of the outputs.
const std::string& part_bytes(const peakrisk::run_result* r, int part) {
  if (part == 0) return r->console;
  if (part == 1) return r->diagnostics;
  return r->files[static_cast<std::size_t>(part - 2)].bytes;
}

// The request of a run in batch mode. seed: as --seed takes it, "" for the
// clock; html, json, realizations: the names, "" when not written. None when
// the seed is not a whole number.
std::optional<peakrisk::run_request> request_of(const char* input, std::size_t length,
                                                const char* input_name, const char* seed,
                                                const char* html, const char* json,
                                                const char* realizations) {
  peakrisk::run_request request;
  request.input_text.assign(input, length);
  request.input_name = input_name;
  if (*seed != '\0') {  // as the command line reads it
    char* end = nullptr;
    errno = 0;
    const long long t = std::strtoll(seed, &end, 10);
    if (*end != '\0' || errno == ERANGE) return std::nullopt;
    request.seed_time = t;
  }
  request.html = html;
  request.json = json;
  request.realizations = realizations;
  request.progress = [](std::int32_t done, std::int32_t total) {
    report_progress(done, total);
  };
  return request;
}

// A run in steps and its latest batch of draws.
struct web_steps {
  explicit web_steps(const peakrisk::run_request& request) : run(request) {}
  peakrisk::stepwise_run run;
  std::string draws;
};

// A finisher, or why there is none, and its latest batch of results.
struct web_finisher {
  std::optional<peakrisk::loop_finisher> finisher;
  std::string failure;
  std::string results;
};

}  // namespace

extern "C" {

// One run on one thread; null when the seed is not a whole number.
EMSCRIPTEN_KEEPALIVE peakrisk::run_result* peakrisk_web_run(
    const char* input, std::size_t length, const char* input_name, const char* seed,
    const char* html, const char* json, const char* realizations) {
  const auto request =
      request_of(input, length, input_name, seed, html, json, realizations);
  if (!request) return nullptr;
  return new peakrisk::run_result(peakrisk::run(*request));
}

EMSCRIPTEN_KEEPALIVE int peakrisk_web_status(const peakrisk::run_result* r) {
  return r->status;
}

EMSCRIPTEN_KEEPALIVE int peakrisk_web_parts(const peakrisk::run_result* r) {
  return 2 + static_cast<int>(r->files.size());
}

EMSCRIPTEN_KEEPALIVE const char* peakrisk_web_part_name(const peakrisk::run_result* r,
                                                        int part) {
  return part < 2 ? "" : r->files[static_cast<std::size_t>(part - 2)].name.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* peakrisk_web_part_data(const peakrisk::run_result* r,
                                                        int part) {
  return part_bytes(r, part).data();
}

EMSCRIPTEN_KEEPALIVE std::size_t peakrisk_web_part_size(const peakrisk::run_result* r,
                                                        int part) {
  return part_bytes(r, part).size();
}

EMSCRIPTEN_KEEPALIVE void peakrisk_web_free(peakrisk::run_result* r) {
  delete r;
}

// A run in steps, begun up to its loop (or ended, on a failure); null when
// the seed is not a whole number.
EMSCRIPTEN_KEEPALIVE web_steps* peakrisk_web_begin(const char* input, std::size_t length,
                                                   const char* input_name,
                                                   const char* seed, const char* html,
                                                   const char* json,
                                                   const char* realizations) {
  const auto request =
      request_of(input, length, input_name, seed, html, json, realizations);
  if (!request) return nullptr;
  return new web_steps(*request);
}

// The first part's realizations and simulations (0 once the run has ended).
EMSCRIPTEN_KEEPALIVE int peakrisk_web_realizations(const web_steps* s) {
  return peakrisk::realizations_asked(s->run);
}

EMSCRIPTEN_KEEPALIVE int peakrisk_web_simulations(const web_steps* s) {
  return peakrisk::simulations_asked(s->run);
}

// At most count realizations drawn: how many (0: none until results come,
// or the run has ended); their bytes at peakrisk_web_draws_data.
EMSCRIPTEN_KEEPALIVE int peakrisk_web_draw(web_steps* s, int count) {
  return peakrisk::draw_step(s->run, count, s->draws);
}

EMSCRIPTEN_KEEPALIVE const char* peakrisk_web_draws_data(const web_steps* s) {
  return s->draws.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t peakrisk_web_draws_size(const web_steps* s) {
  return s->draws.size();
}

// A finisher's results taken.
EMSCRIPTEN_KEEPALIVE void peakrisk_web_take(web_steps* s, const char* data,
                                            std::size_t size) {
  peakrisk::take_step(s->run, std::string_view(data, size));
}

EMSCRIPTEN_KEEPALIVE int peakrisk_web_ended(const web_steps* s) {
  return s->run.stages.ended ? 1 : 0;
}

// The run's result once it has ended, freed with the run.
EMSCRIPTEN_KEEPALIVE const peakrisk::run_result* peakrisk_web_result(const web_steps* s) {
  return &s->run.stages.result;
}

EMSCRIPTEN_KEEPALIVE void peakrisk_web_end(web_steps* s) {
  delete s;
}

// The finisher of a request's batches (its failure at peakrisk_web_failure);
// null when the seed is not a whole number.
EMSCRIPTEN_KEEPALIVE web_finisher* peakrisk_web_finisher(
    const char* input, std::size_t length, const char* input_name, const char* seed,
    const char* html, const char* json, const char* realizations) {
  const auto request =
      request_of(input, length, input_name, seed, html, json, realizations);
  if (!request) return nullptr;
  auto* f = new web_finisher;
  try {
    peakrisk::outcome<peakrisk::loop_finisher> made = peakrisk::finisher_of(*request);
    if (made)
      f->finisher.emplace(std::move(*made));
    else
      f->failure = made.error().message;
  } catch (const std::bad_alloc& e) {
    f->failure = e.what();
  }
  return f;
}

// A batch of draws finished: 1, its results at peakrisk_web_results_data; 0,
// its failure at peakrisk_web_failure.
EMSCRIPTEN_KEEPALIVE int peakrisk_web_finish(web_finisher* f, const char* data,
                                             std::size_t size) {
  f->results.clear();
  if (!f->finisher) return 0;
  try {
    peakrisk::outcome<std::string> done =
        peakrisk::finish_batch(*f->finisher, std::string_view(data, size));
    if (!done) {
      f->failure = done.error().message;
      return 0;
    }
    f->results = std::move(*done);
  } catch (const std::bad_alloc& e) {
    f->failure = e.what();
    return 0;
  }
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* peakrisk_web_failure(const web_finisher* f) {
  return f->failure.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* peakrisk_web_results_data(const web_finisher* f) {
  return f->results.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t peakrisk_web_results_size(const web_finisher* f) {
  return f->results.size();
}

EMSCRIPTEN_KEEPALIVE void peakrisk_web_finisher_free(web_finisher* f) {
  delete f;
}

}  // extern "C"
