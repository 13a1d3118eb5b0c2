#include "runWatcher.h"

#include "simulatorProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

struct RunWatcher::State
{
    const pid_t pid;
    const int log; // read descriptor of the log, or -1
    // Only the watching side (its thread, or Ended without one) uses these.
    std::vector<pid_t> runningMembers; // of the group, by the last look
    bool groupRuns = true;             // until a look finds no member running
    std::mutex mutex;
    OutputTail tail;          // guarded by mutex
    bool tailChanged = false; // guarded by mutex
    bool ended = false;       // guarded by mutex
    End end;                  // guarded by mutex
    bool abandoned = false;   // guarded by mutex: nobody takes the output any more

    State(pid_t process, int logDescriptor) : pid(process), log(logDescriptor) {}
    ~State()
    {
        if (log >= 0)
            close(log);
    }
};

namespace
{
using State = RunWatcher::State;

constexpr size_t READ_SIZE = 1 << 20;
constexpr useconds_t QUIET_PAUSE = 50000; // between looks while nothing happens
// Below the window's thread and the simulator: following a flood must not
// take their time on a busy machine.
constexpr int WATCHER_NICENESS = 10;

bool Abandoned(State &state)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.abandoned;
}

// Reads what the log holds beyond what was read; answers whether there was
// anything. Output the tail could not keep anyway is skipped, not read.
bool ReadNewOutput(State &state, std::vector<char> &buffer, off_t *position)
{
    if (state.log < 0 || Abandoned(state))
        return false;
    const off_t relevant = OutputTail::RelevantBytes(OutputTail::MAX_LINES, OutputTail::MAX_BYTES);
    struct stat status;
    if (fstat(state.log, &status) == 0 && status.st_size - *position > relevant)
    {
        *position = status.st_size - relevant;
        std::lock_guard<std::mutex> lock(state.mutex);
        state.tail.Clear();
    }
    const ssize_t size = pread(state.log, buffer.data(), buffer.size(), *position);
    if (size <= 0)
        return false;
    *position += size;
    std::lock_guard<std::mutex> lock(state.mutex);
    state.tail.Append(buffer.data(), static_cast<size_t>(size));
    state.tailChanged = true;
    return true;
}

// Answers whether the process has ended; `end` then tells how, when it was
// collected here. A parent that ignores SIGCHLD has the kernel collect it
// (ECHILD): it has ended, and its status is lost.
bool Reaped(State &state, bool wait, RunWatcher::End *end)
{
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(state.pid, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR)
    {
    }
    end->statusKnown = reaped > 0;
    end->waitStatus = reaped > 0 ? status : 0;
    return reaped != 0;
}

// Whatever still has the run's output holds the log's lock (runLogs.h): a
// helper that left the process group too. A shared lock is refused while it
// is held, and given back at once when it is not.
bool LogHeld(int log)
{
    if (log < 0)
        return false;
    if (flock(log, LOCK_SH | LOCK_NB) == 0)
    {
        flock(log, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

// A group with no member running gets none again: only a member could make one.
bool HelpersRunning(State &state)
{
    state.groupRuns = state.groupRuns && simulatorProcess::GroupRuns(state.pid, &state.runningMembers);
    return state.groupRuns || LogHeld(state.log);
}

void Publish(State &state, const RunWatcher::End &end)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    state.ended = true;
    state.end = end;
}

void Watch(std::shared_ptr<State> state)
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), WATCHER_NICENESS);
    std::vector<char> buffer(READ_SIZE);
    off_t position = 0;
    bool processEnded = false;
    RunWatcher::End end;
    for (;;)
    {
        if (Abandoned(*state))
        {
            // Helpers are not ours to collect.
            if (!processEnded)
                Reaped(*state, true, &end);
            return;
        }
        // Looked at first, read after, and told last: what the run wrote
        // before the look is in the tail when the look is told.
        if (!processEnded && Reaped(*state, false, &end))
        {
            processEnded = true;
            end.at = std::chrono::steady_clock::now();
        }
        if (processEnded)
            end.helpersRunning = HelpersRunning(*state);
        bool read = false;
        while (ReadNewOutput(*state, buffer, &position))
            read = true;
        if (processEnded)
            Publish(*state, end);
        if (processEnded && !end.helpersRunning)
            return;
        if (!read)
            usleep(QUIET_PAUSE);
    }
}
} // namespace

RunWatcher::RunWatcher(pid_t pid, const std::string &logPath)
    : m_state(
          std::make_shared<State>(pid, logPath.empty() ? -1 : open(logPath.c_str(), O_RDONLY | O_CLOEXEC)))
{
    try
    {
        std::thread(Watch, m_state).detach();
        m_watched = true;
    }
    catch (const std::system_error &)
    {
        // No thread to spare: the process is collected at its next look
        // (Ended), and its output stays in the log only.
    }
}

RunWatcher::~RunWatcher()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->abandoned = true;
}

bool RunWatcher::TakeNewLines(std::vector<std::string> *lines, size_t *dropped)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->tailChanged)
        return false;
    *lines = m_state->tail.Lines();
    const size_t gone = m_state->tail.TakeDropped();
    if (dropped)
        *dropped = gone;
    m_state->tailChanged = false;
    return true;
}

bool RunWatcher::Ended(End *end)
{
    // Without a thread this look is the only one: it collects the process
    // and looks for helpers itself.
    if (!m_watched)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_state->ended && Reaped(*m_state, false, &m_state->end))
        {
            m_state->ended = true;
            m_state->end.at = std::chrono::steady_clock::now();
        }
        if (m_state->ended)
            m_state->end.helpersRunning = HelpersRunning(*m_state);
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    *end = m_state->end;
    return m_state->ended;
}
