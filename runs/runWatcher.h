// Watches one started simulator from a thread of its own, so that the GUI
// thread never waits on the process or on a read: the thread follows the
// run's log into an output tail, collects the exit status, and then follows
// what is left of the run (helpers in its process group, or anything that
// still holds its log) until that has ended too. The GUI takes what changed
// when it likes (the runs pane: about 10 times a second).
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

    // How the run's process ended.
    struct End
    {
        bool statusKnown = false;                 // false: someone else collected it (SIGCHLD ignored)
        int waitStatus = 0;                       // when it is known
        std::chrono::steady_clock::time_point at; // when it was seen to end
        bool helpersRunning = false;              // something of the run goes on
    };

    // The tail's lines, when they changed since the last call, and how many
    // of the lines of that call went from the front meanwhile.
    bool TakeNewLines(std::vector<std::string> *lines, size_t *dropped = nullptr);
    // Whether the process has ended, and how. The output written before the
    // look that saw it end, or saw the last helper end, has been taken in by then.
    bool Ended(End *end);

    struct State;

  private:
    std::shared_ptr<State> m_state;
    bool m_watched = false; // a thread watches the run
};

#endif
