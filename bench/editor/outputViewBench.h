// The run output view holding a full pane of output (10,000 lines) while a
// run goes on: taking in new lines at the end, the oldest going off the
// front, and drawing. Counted in instructions under callgrind, which the
// load of a shared machine does not move.
#ifndef QUORVEX_BENCH_OUTPUTVIEWBENCH_H
#define QUORVEX_BENCH_OUTPUTVIEWBENCH_H

#include "measure.h"

#include <string>
#include <vector>

// Instructions of one update of 100 lines, averaged over the updates: the output's end
// taking the new lines (`OutputTail`), the view showing them, and the view
// drawn after it.
struct OutputViewCost
{
    double tail = NOT_MEASURED, show = NOT_MEASURED, draw = NOT_MEASURED;
};

// Runs this program's output view session under callgrind, its environment
// changed by `changes`, with its files in `folder`; false, with the reason
// printed, when valgrind is missing or the session failed its check.
bool measureOutputView(const std::string &folder, const std::vector<EnvironmentChange> &changes,
                       OutputViewCost *cost);

// The session itself, in a process that callgrind runs with collection off:
// a frame holding only the view, filled to its line count, then each part
// of the updates counted on its own and dumped by name. It checks that every
// draw painted the view.
int runOutputViewSession(char *program);

// The session's command-line word.
extern const char *const OUTPUT_VIEW_SESSION;

#endif
