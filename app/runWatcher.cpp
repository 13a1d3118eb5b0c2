#include "runWatcher.h"

#include <errno.h>
#include <fcntl.h>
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
    std::mutex mutex;
    OutputTail tail;                               // guarded by mutex
    bool tailChanged = false;                      // guarded by mutex
    bool ended = false;                            // guarded by mutex
    int waitStatus = 0;                            // guarded by mutex
    std::chrono::steady_clock::time_point endedAt; // guarded by mutex
    bool abandoned = false;                        // guarded by mutex: nobody takes the output any more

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

bool Reaped(State &state, bool wait, int *status)
{
    pid_t reaped;
    while ((reaped = waitpid(state.pid, status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR)
    {
    }
    if (reaped < 0)
        *status = 0; // collected by someone else: nothing to tell
    return reaped != 0;
}

void Publish(State &state, int status, std::chrono::steady_clock::time_point endedAt)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    state.ended = true;
    state.waitStatus = status;
    state.endedAt = endedAt;
}

void Watch(std::shared_ptr<State> state)
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), WATCHER_NICENESS);
    std::vector<char> buffer(READ_SIZE);
    off_t position = 0;
    int status = 0;
    for (;;)
    {
        if (Abandoned(*state))
        {
            Reaped(*state, true, &status);
            return;
        }
        // Collected first, read after, and told last: what the process wrote
        // before it ended is in the tail when it is seen to have ended.
        const bool ended = Reaped(*state, false, &status);
        const auto endedAt = std::chrono::steady_clock::now();
        bool read = false;
        while (ReadNewOutput(*state, buffer, &position))
            read = true;
        if (ended)
        {
            Publish(*state, status, endedAt);
            return;
        }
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

bool RunWatcher::TakeNewLines(std::vector<std::string> *lines)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->tailChanged)
        return false;
    *lines = m_state->tail.Lines();
    m_state->tailChanged = false;
    return true;
}

bool RunWatcher::Ended(int *waitStatus, std::chrono::steady_clock::time_point *endedAt)
{
    int status = 0;
    if (!m_watched && Reaped(*m_state, false, &status))
        Publish(*m_state, status, std::chrono::steady_clock::now());
    std::lock_guard<std::mutex> lock(m_state->mutex);
    *waitStatus = m_state->waitStatus;
    *endedAt = m_state->endedAt;
    return m_state->ended;
}
