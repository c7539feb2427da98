/*
 * Carries one request from beginning to end: the course loop runs only if the beginning did not
 * end the run, and running out of memory becomes its failure, which end_run receives.
 */
#include "peakrisk/engine.hpp"

#include <new>

#include "peakrisk/engine/course.hpp"
#include "peakrisk/engine/stages.hpp"

namespace peakrisk {

run_result run(const run_request& request) {
  run_stages r(request);
  begin_run(r);
  if (r.ended) return std::move(r.result);
  const outcome<loop_run> loop = [&]() -> outcome<loop_run> {
    try {
      return run_course_loop(*r.plan, *r.prepared, *r.started, stage_watch(r));
    } catch (const std::bad_alloc& e) {
      return failure{e.what()};
    }
  }();
  end_run(r, loop);
  return std::move(r.result);
}

}  // namespace peakrisk
