/*
 * Runs one request from start to end by handing it to run_session and turning the outcome into a
 * run_result. The hooks append console text and notes to the result while the session works, so
 * whatever was gathered before a failure is still returned. A failure sets the status and closes
 * the diagnostics; a success moves the files over and ends the console text.
 */
#include "peakrisk/engine.hpp"

#include <ctime>
#include <new>

#include "peakrisk/engine/resources.hpp"
#include "peakrisk/engine/session.hpp"
#include "peakrisk/numeric/fatal.hpp"
#include "peakrisk/writers/echo.hpp"

namespace peakrisk {

run_result run(const run_request& request) {
  run_result result;
  session_request session;
  session.run = request;
  const std::string* further[] = {&request.html, &request.json, &request.realizations};
  // The three names fill the outputs from n_classic on by position, so their order must match the
  // output numbering; an empty name leaves its entry unset.
  for (std::size_t k = n_classic; k < n_outputs; ++k)
    if (!further[k - n_classic]->empty()) session.further[k] = *further[k - n_classic];
  session_hooks hooks;
  hooks.console = [&](const std::string& text) { result.console += text; };
  hooks.note = [&](const std::string& line) { result.diagnostics += line + "\n"; };
  hooks.clock = [] { return std::time(nullptr); };
  hooks.memory.bytes = physical_memory_bytes();
  session_result done;
  try {
    done = run_session(session, hooks);
  } catch (const std::bad_alloc& e) {
    // The memory estimate leaves this to a machine whose memory is taken by
    // others meanwhile.
    done.failed = failure{e.what()};
  }
  if (done.failed) {
    result.status = done.failed->status;
    if (result.status == 130)
      result.diagnostics += "\npeakrisk: stopped (" + done.failed->message +
                            "); no output file was changed\n";
    else
      result.diagnostics += std::string(fatal_heading) + done.failed->message +
                            "\nno output file was changed\n" + fatal_farewell;
    // Returning before the move below keeps files empty on failure.
    return result;
  }
  result.files = std::move(done.files);
  result.console += completion_lines;
  return result;
}

}  // namespace peakrisk
