#include "simulatorProcess.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace simulatorProcess
{

namespace
{

// Starts `path` with `argv` in a new process group, standard input from
// /dev/null and output and error on `output`. The program gets none of the
// editor's other descriptors (display connection, open files), and signals
// as a shell would give them: none blocked, each with its default action.
int StartProgram(const char *path, const char *const argv[], char *const environment[], int output, pid_t *pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output >= 0)
    {
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const int error =
        posix_spawn(pid, path, &actions, &attributes, const_cast<char *const *>(argv), environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// The environment kept at start-up, its strings and the array that points
// at them; empty until KeepStartEnvironment.
struct KeptEnvironment
{
    std::vector<std::string> variables;
    std::vector<char *> array;
};

KeptEnvironment &keptEnvironment()
{
    static KeptEnvironment kept;
    return kept;
}

char *const *StartEnvironment()
{
    const KeptEnvironment &kept = keptEnvironment();
    return kept.array.empty() ? environ : kept.array.data();
}

// A file that can be read, whose first line holds no NUL byte and that does
// not start with "#!": a script that names no interpreter.
bool IsScriptWithoutInterpreterLine(const std::string &path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    char start[256];
    ssize_t size;
    while ((size = read(descriptor, start, sizeof start)) < 0 && errno == EINTR)
    {
    }
    close(descriptor);
    if (size < 0 || (size >= 2 && start[0] == '#' && start[1] == '!'))
        return false;
    const void *newline = memchr(start, '\n', static_cast<size_t>(size));
    const size_t firstLine =
        newline ? static_cast<size_t>(static_cast<const char *>(newline) - start) : static_cast<size_t>(size);
    return memchr(start, '\0', firstLine) == nullptr;
}

void SleepMilliseconds(long milliseconds)
{
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR)
    {
    }
}

// In a forked child of a threaded program: system calls only.
[[noreturn]] void KillGroupAfter(pid_t group, long graceMilliseconds)
{
    setsid();
    close_range(0, ~0U, 0);
    const long STEP = 50;
    for (long waited = 0; waited < graceMilliseconds; waited += STEP)
    {
        if (kill(-group, 0) != 0 && errno == ESRCH)
            _exit(0);
        SleepMilliseconds(STEP);
    }
    kill(-group, SIGKILL);
    _exit(0);
}

bool NeedsQuoting(const std::string &word)
{
    if (word.empty())
        return true;
    for (unsigned char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              strchr("_@%+=:,./-", c)))
            return true;
    return false;
}

std::string ShellWord(const std::string &word)
{
    if (!NeedsQuoting(word))
        return word;
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

// A script without "#!" is not handed to /bin/sh: the shell would read a
// script in another language as commands, and one of its words may name
// some program of the system, which it would start.
int Start(const std::string &executable, const std::string &document, int output, pid_t *pid)
{
    const char *const argv[] = {executable.c_str(), document.c_str(), nullptr};
    return StartProgram(executable.c_str(), argv, StartEnvironment(), output, pid);
}

std::string StartFailureReason(int error, const std::string &executable)
{
    if (error == ENOEXEC && IsScriptWithoutInterpreterLine(executable))
        return "it has no \"#!\" line that names its interpreter";
    return strerror(error);
}

void KeepStartEnvironment()
{
    KeptEnvironment &kept = keptEnvironment();
    kept.variables.clear();
    for (char **variable = environ; *variable; ++variable)
        kept.variables.emplace_back(*variable);
    kept.array.clear();
    for (std::string &variable : kept.variables)
        kept.array.push_back(variable.data());
    kept.array.push_back(nullptr);
}

void StopGroup(pid_t group, std::chrono::milliseconds grace)
{
    if (kill(-group, SIGTERM) != 0)
        return;
    // Two forks: the killer belongs to nobody here, so nothing waits for it
    // and it outlives the editor.
    const pid_t child = fork();
    if (child == 0)
    {
        if (fork() == 0)
            KillGroupAfter(group, static_cast<long>(grace.count()));
        _exit(0);
    }
    if (child > 0)
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    else
        kill(-group, SIGKILL); // no process to wait with: no grace
}

namespace
{
// The state letter and the process group of `pid`, from /proc/<pid>/stat:
// "pid (name) S ppid pgrp ...", where the name may hold any character.
bool StateAndGroup(pid_t pid, char *state, pid_t *group)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    char text[512];
    ssize_t size;
    while ((size = read(descriptor, text, sizeof text - 1)) < 0 && errno == EINTR)
    {
    }
    close(descriptor);
    if (size <= 0)
        return false;
    text[size] = '\0';
    const char *nameEnd = strrchr(text, ')');
    int parent = 0, processGroup = 0;
    if (!nameEnd || sscanf(nameEnd + 1, " %c %d %d", state, &parent, &processGroup) != 3)
        return false;
    *group = processGroup;
    return true;
}

bool RunsIn(pid_t pid, pid_t group)
{
    char state = 0;
    pid_t itsGroup = 0;
    return StateAndGroup(pid, &state, &itsGroup) && itsGroup == group && state != 'Z' && state != 'X';
}

// Answers false when /proc cannot be read.
bool FindRunningMembers(pid_t group, std::vector<pid_t> *running)
{
    running->clear();
    DIR *processes = opendir("/proc");
    if (!processes)
        return false;
    while (const dirent *entry = readdir(processes))
    {
        char *end = nullptr;
        const long pid = strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && RunsIn(static_cast<pid_t>(pid), group))
            running->push_back(static_cast<pid_t>(pid));
    }
    closedir(processes);
    return true;
}
} // namespace

bool GroupRuns(pid_t group, std::vector<pid_t> *running)
{
    // EPERM: members that may not be signalled, which run all the same.
    if (kill(-group, 0) != 0 && errno == ESRCH)
    {
        running->clear();
        return false;
    }
    for (pid_t pid : *running)
        if (RunsIn(pid, group))
            return true;
    // Without /proc, kill's answer is all there is.
    return !FindRunningMembers(group, running) || !running->empty();
}

std::string DurationText(long seconds)
{
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    const std::string minutesAndSeconds =
        std::to_string(seconds / 60 % 60) + " min " + std::to_string(seconds % 60) + " s";
    if (seconds < 3600)
        return minutesAndSeconds;
    return std::to_string(seconds / 3600) + " h " + minutesAndSeconds;
}

namespace
{
std::string SignalText(int signal)
{
    const char *name = strsignal(signal);
    return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
}

std::string ProcessOutcomeText(const Ending &ending)
{
    const std::string after = " after " + DurationText(ending.seconds);
    if (ending.stopped)
        return "Stopped" + after;
    if (!ending.statusKnown)
        return "Ended" + after + "; its exit status is unknown";
    if (WIFSIGNALED(ending.waitStatus))
        return "Killed by " + SignalText(WTERMSIG(ending.waitStatus)) + after;
    const int status = WEXITSTATUS(ending.waitStatus);
    if (status == 0)
        return "Finished: exit status 0" + after;
    return "Ended with exit status " + std::to_string(status) + after;
}
} // namespace

std::string OutcomeText(const Ending &ending)
{
    return ProcessOutcomeText(ending) + (ending.helpersRunning ? "; helper processes still running" : "");
}

std::string StatusText(const Ending &ending, bool *failed)
{
    *failed = false;
    if (ending.stopped)
        return "was stopped";
    // Not known to have failed: no error.
    if (!ending.statusKnown)
        return "ended; its exit status is unknown";
    *failed = true;
    if (WIFSIGNALED(ending.waitStatus))
        return "was killed by " + SignalText(WTERMSIG(ending.waitStatus));
    const int status = WEXITSTATUS(ending.waitStatus);
    if (status != 0)
        return "ended with exit status " + std::to_string(status);
    *failed = false;
    return "finished (exit status 0)";
}

std::string ShellCommand(const std::string &executable, const std::string &document)
{
    return ShellWord(executable) + " " + ShellWord(document);
}

} // namespace simulatorProcess
