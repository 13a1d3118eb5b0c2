// Watches one started simulator from a thread of its own, so that the GUI
// thread never waits on the process or on a read: the thread follows the
// run's log into an output tail and collects the exit status. The GUI takes
// what changed when it likes (the runs pane: about 10 times a second).
#ifndef QUORVEX_RUNWATCHER_H
#define QUORVEX_RUNWATCHER_H

#include "outputTail.h"

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class RunWatcher
{
  public:
    // `logPath`: the file the run's output goes to; empty for none.
    RunWatcher(pid_t pid, const std::string &logPath);
    // The thread goes on until the process has ended, to collect it, but
    // follows no more output.
    ~RunWatcher();
    RunWatcher(const RunWatcher &) = delete;
    RunWatcher &operator=(const RunWatcher &) = delete;

    // The tail's lines, when they changed since the last call.
    bool TakeNewLines(std::vector<std::string> *lines);
    // Whether the process has ended, with its wait status and when it was
    // seen to end; the output it wrote before it ended has been taken in by then.
    bool Ended(int *waitStatus, std::chrono::steady_clock::time_point *endedAt);

    struct State;

  private:
    std::shared_ptr<State> m_state;
    bool m_watched = false; // a thread watches the run
};

#endif
