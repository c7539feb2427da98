// A progress bar for the long phases of a run (the nested loop, writing the
// files, a search), on a terminal: the phase, how much of it is done, a bar
// and the time left, redrawn in place on one line a few times a second at
// most. A phase that ends within a fraction of a second shows nothing, and
// nothing is shown at all unless the stream is a terminal, nor while the run
// is in the background there. Whatever else is written to that terminal
// calls clear_progress first.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace peakrisk {

struct progress_bar {
  int fd = -1;  // the terminal; -1: shows nothing
  std::string phase;
  std::chrono::steady_clock::time_point started, drawn;
  bool shown = false;
};

// A bar on the descriptor where it is a terminal and the run is not quiet;
// otherwise one that shows nothing.
progress_bar progress_on(int fd, bool quiet);

// done of total in the phase named (as "realizations"); another name starts
// a new phase, timed from this call.
void show_progress(progress_bar& bar, const char* phase, std::int64_t done,
                   std::int64_t total);

// Removes the bar's line where it is shown; the next show_progress draws it
// again.
void clear_progress(progress_bar& bar);

}  // namespace peakrisk
