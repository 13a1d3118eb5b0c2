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
#include <vector>

namespace runLogs
{

namespace
{
const char LOG_PREFIX[] = "run-";
const char LOG_SUFFIX[] = ".log";
// The start of a run in its log's name, in UTC; 'd' stands for a digit.
const char STAMP_SHAPE[] = "dddddddd-dddddd.dddddddddZ";
// The levels at the end of the folder's path that are the editor's own.
constexpr int OWN_LEVELS = 2;

bool IsAbsolute(const char *path)
{
    return path && path[0] == '/';
}

// mkdir -p, each new folder private to the user.
int MakeFolders(const std::string &folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

// Where the editor's own levels of an absolute path begin: the slash
// before them.
size_t OwnLevelsStart(const std::string &path)
{
    size_t slash = path.size();
    for (int level = 0; level < OWN_LEVELS && slash > 0; ++level)
        slash = path.rfind('/', slash - 1);
    return slash;
}

// Why a level of the editor's own must not be used; null when it may.
const char *UnsafeLevel(const struct stat &status, bool isTheFolder)
{
    if (S_ISLNK(status.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(status.st_mode))
        return "is not a folder";
    if (!isTheFolder)
        return nullptr;
    if (status.st_uid != geteuid())
        return "belongs to another user";
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return "may be written by other users";
    return nullptr;
}

std::string UtcStamp(const timespec &time)
{
    tm utc;
    gmtime_r(&time.tv_sec, &utc);
    char stamp[64];
    const size_t length = strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    snprintf(stamp + length, sizeof stamp - length, ".%09ldZ", time.tv_nsec);
    return stamp;
}

bool IsLogName(const std::string &name)
{
    const size_t prefix = sizeof LOG_PREFIX - 1, suffix = sizeof LOG_SUFFIX - 1;
    return name.size() > prefix + suffix && name.compare(0, prefix, LOG_PREFIX) == 0 &&
           name.compare(name.size() - suffix, suffix, LOG_SUFFIX) == 0;
}

// The start that the name of a log gives; empty for a name of an earlier
// version, in local time, which says nothing certain.
std::string StampInName(const std::string &name)
{
    const size_t prefix = sizeof LOG_PREFIX - 1, length = sizeof STAMP_SHAPE - 1;
    if (name.size() < prefix + length)
        return std::string();
    for (size_t i = 0; i < length; ++i)
    {
        const char c = name[prefix + i];
        if (STAMP_SHAPE[i] == 'd' ? (c < '0' || c > '9') : c != STAMP_SHAPE[i])
            return std::string();
    }
    return name.substr(prefix, length);
}

// "run-20261216-221005.123456789Z-4321.log": the start in UTC, to the
// nanosecond, then the editor's process, so that two editors never pick
// one name.
std::string LogName(int attempt)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::string name = LOG_PREFIX + UtcStamp(now) + "-" + std::to_string(getpid());
    if (attempt)
        name += "-" + std::to_string(attempt);
    return name + LOG_SUFFIX;
}

struct ListedLog
{
    std::string start; // when its run started, as a stamp of the names
    std::string name;
};

bool IsNewer(const ListedLog &a, const ListedLog &b)
{
    return a.start != b.start ? a.start > b.start : a.name > b.name;
}

// The logs of the folder: by the start in their names, or, under an earlier
// version's name, by when they were last written.
std::vector<ListedLog> ListLogs(int folder)
{
    std::vector<ListedLog> logs;
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = listing < 0 ? nullptr : fdopendir(listing);
    if (!entries)
    {
        if (listing >= 0)
            close(listing);
        return logs;
    }
    while (const dirent *entry = readdir(entries))
    {
        struct stat status;
        if (!IsLogName(entry->d_name) || fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        const std::string start = StampInName(entry->d_name);
        logs.push_back({start.empty() ? UtcStamp(status.st_mtim) : start, entry->d_name});
    }
    closedir(entries);
    return logs;
}

// Deletes the log unless a run holds its lock.
void DeleteUnlessLocked(int folder, const std::string &name)
{
    const int descriptor = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return;
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        unlinkat(folder, name.c_str(), 0);
    close(descriptor);
}
} // namespace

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

Folder::Folder(const std::string &path) : m_path(path)
{
    Open();
}

Folder::~Folder()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

// The state home is made and followed as the user set it; each level of
// the editor's own is then opened through the one above it, so that what
// was checked is what is used.
void Folder::Open()
{
    if (!IsAbsolute(m_path.c_str()))
    {
        m_error = ENOENT;
        return;
    }
    const size_t ownStart = OwnLevelsStart(m_path);
    const std::string stateHome = ownStart == 0 ? std::string("/") : m_path.substr(0, ownStart);
    if ((m_error = MakeFolders(stateHome)))
        return;
    int level = open(stateHome.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (level < 0)
        m_error = errno;
    for (size_t end = ownStart; level >= 0 && end < m_path.size();)
    {
        const size_t start = end + 1;
        end = std::min(m_path.find('/', start), m_path.size());
        level = OpenOwnLevel(level, start, end);
    }
    if (level < 0)
        return;
    m_descriptor = openat(level, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_error = m_descriptor < 0 ? errno : 0;
    close(level);
}

// Makes the level of the path from `start` to `end` if it is missing and
// opens what is there, without following a link, through its parent (which
// it closes). Answers its descriptor, or -1 when it is missing or unsafe.
int Folder::OpenOwnLevel(int parent, size_t start, size_t end)
{
    const std::string name = m_path.substr(start, end - start);
    const int made = mkdirat(parent, name.c_str(), 0700) == 0 ? 0 : errno;
    const int level = openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const int openError = errno;
    close(parent);
    if (level < 0)
    {
        m_error = made && made != EEXIST ? made : openError;
        return -1;
    }
    struct stat status;
    if (fstat(level, &status) != 0)
    {
        m_error = errno;
        close(level);
        return -1;
    }
    if (const char *why = UnsafeLevel(status, end == m_path.size()))
    {
        Refuse(m_path.substr(0, end), why);
        close(level);
        return -1;
    }
    return level;
}

void Folder::Refuse(const std::string &level, const char *why)
{
    m_refusal = "the run logs folder " + level + " " + why;
    m_error = EPERM;
}

int Folder::CreateLog(RunLog *log) const
{
    if (m_descriptor < 0)
        return m_error;
    for (int attempt = 0;; ++attempt)
    {
        const std::string name = LogName(attempt);
        const int descriptor = openat(m_descriptor, name.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0 && errno == EEXIST && attempt < 100)
            continue;
        if (descriptor < 0)
            return errno;
        // Nobody else knows the name yet, so this cannot wait.
        flock(descriptor, LOCK_EX);
        log->path = m_path + "/" + name;
        log->descriptor = descriptor;
        return 0;
    }
}

void Folder::PruneLogs(size_t keep) const
{
    if (m_descriptor < 0)
        return;
    std::vector<ListedLog> logs = ListLogs(m_descriptor);
    if (logs.size() <= keep)
        return;
    std::sort(logs.begin(), logs.end(), IsNewer);
    for (size_t i = keep; i < logs.size(); ++i)
        DeleteUnlessLocked(m_descriptor, logs[i].name);
}

} // namespace runLogs
