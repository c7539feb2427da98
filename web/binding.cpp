// run() to JavaScript through a plain C interface, for the page's worker and
// the tests under Node (engine.js is its one caller): the bytes of the input
// in, a result whose parts engine.js copies out and then frees.
#include <emscripten.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "peakrisk/engine.hpp"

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

}  // namespace

extern "C" {

// One run in batch mode on one thread. seed: as --seed takes it, "" for the
// clock; html, json, realizations: the names, "" when not written. Null when
// the seed is not a whole number.
EMSCRIPTEN_KEEPALIVE peakrisk::run_result* peakrisk_web_run(
    const char* input, std::size_t length, const char* input_name, const char* seed,
    const char* html, const char* json, const char* realizations) {
  peakrisk::run_request request;
  request.input_text.assign(input, length);
  request.input_name = input_name;
  if (*seed != '\0') {  // as the command line reads it
    char* end = nullptr;
    errno = 0;
    const long long t = std::strtoll(seed, &end, 10);
    if (*end != '\0' || errno == ERANGE) return nullptr;
    request.seed_time = t;
  }
  request.html = html;
  request.json = json;
  request.realizations = realizations;
  request.progress = [](std::int32_t done, std::int32_t total) {
    report_progress(done, total);
  };
  return new peakrisk::run_result(peakrisk::run(request));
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

}  // extern "C"
