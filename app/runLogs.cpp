/*
 * Creates a log file for each run in a private folder under the user's state directory, and thins
 * out old ones. The folder comes from the environment, the file name from the clock and the
 * process id, and a new log is handed over open and locked. That lock is the only link between
 * creating and pruning: pruning skips a log whose lock is held, in this process or another.
 * Failures to create come back as errno values, while pruning fails silently.
 */
#include "runLogs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace runLogs
{

namespace
{
const char LOG_PREFIX[] = "run-";
const char LOG_SUFFIX[] = ".log";

bool IsAbsolute(const char *path)
{
    return path && path[0] == '/';
}

// mkdir -p, each new folder private to the user.
int MakeFolders(const std::string &folder)
{
    // Starts at 1 to skip the leading slash: "/a/b" makes "/a", then "/a/b" when no slash is left
    // and substr takes the whole path.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

bool IsLogName(const std::string &name)
{
    const size_t prefix = sizeof LOG_PREFIX - 1, suffix = sizeof LOG_SUFFIX - 1;
    // The strict comparison wants something between the two parts, so "run-.log" is not a log
    // name.
    return name.size() > prefix + suffix && name.compare(0, prefix, LOG_PREFIX) == 0 &&
           name.compare(name.size() - suffix, suffix, LOG_SUFFIX) == 0;
}

// "run-20261216-221005.123456789-4321.log": the start, to the nanosecond,
// then the editor's process, so that two editors never pick one name.
std::string LogName(int attempt)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char name[96];
    snprintf(name, sizeof name, "%s%s.%09ld-%ld%s%s", LOG_PREFIX, stamp, now.tv_nsec,
             static_cast<long>(getpid()), attempt ? "-" : "", attempt ? std::to_string(attempt).c_str() : "");
    return std::string(name) + LOG_SUFFIX;
}

// Deletes the log unless a run holds its lock.
void DeleteUnlessLocked(const std::string &path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return;
    // LOCK_NB makes a held lock fail at once instead of stalling until that run ends.
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        unlink(path.c_str());
    close(descriptor);
}
} // namespace

// A relative or empty variable counts as unset. With neither usable the result is empty, which
// CreateLog answers with ENOENT.
std::string LogFolder(const char *stateHome, const char *home)
{
    std::string base;
    if (IsAbsolute(stateHome))
        base = stateHome;
    else if (IsAbsolute(home))
        base = std::string(home) + "/.local/state";
    else
        return std::string();
    return base + "/quorvex-settings/runs";
}

std::string LogFolder()
{
    return LogFolder(getenv("XDG_STATE_HOME"), getenv("HOME"));
}

int CreateLog(const std::string &folder, RunLog *log)
{
    if (folder.empty())
        return ENOENT;
    if (const int error = MakeFolders(folder))
        return error;
    for (int attempt = 0;; ++attempt)
    {
        const std::string path = folder + "/" + LogName(attempt);
        const int descriptor =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0 && errno == EEXIST && attempt < 100)
            continue;
        if (descriptor < 0)
            return errno;
        // Nobody else knows the name yet, so this cannot wait.
        flock(descriptor, LOCK_EX);
        // `log` is filled in only on success. The caller then owns the descriptor, and closing it
        // gives up the lock that keeps the file from being pruned.
        log->path = path;
        log->descriptor = descriptor;
        return 0;
    }
}

void PruneLogs(const std::string &folder, size_t keep)
{
    DIR *entries = opendir(folder.c_str());
    if (!entries)
        return;
    std::vector<std::string> names;
    while (const dirent *entry = readdir(entries))
        if (IsLogName(entry->d_name))
            names.push_back(entry->d_name);
    closedir(entries);
    if (names.size() <= keep)
        return;
    // The stamp has fixed width, so descending names put the latest first. With `keep` 20 and 23
    // names, indexes 20 to 22 are tried; locked ones stay, so more than `keep` may remain.
    std::sort(names.begin(), names.end(), std::greater<std::string>());
    for (size_t i = keep; i < names.size(); ++i)
        DeleteUnlessLocked(folder + "/" + names[i]);
}

} // namespace runLogs
