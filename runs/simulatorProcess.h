// Starting, stopping and describing a simulator process; plain POSIX, shared
// by the editor's launcher and its tests.
#ifndef QUORVEX_SIMULATORPROCESS_H
#define QUORVEX_SIMULATORPROCESS_H

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace simulatorProcess
{

constexpr std::chrono::milliseconds STOP_GRACE{5000};

// Starts `executable` with the document as its one argument, in a process
// group of its own (its children stop with it), with standard input from
// /dev/null, standard output and error on `output` (the editor's own when it
// is -1), and the environment that KeepStartEnvironment kept. Only what exec
// runs is started: a script must name its interpreter in a "#!" line.
// Answers 0, or the system's error number of why it did not start.
int Start(const std::string &executable, const std::string &document, int output, pid_t *pid);

// Why `executable` did not start, after Start answered `error`: the system's
// reason, or for a script without a "#!" line (a file that can be read and
// whose first line holds no NUL byte), that it names no interpreter.
std::string StartFailureReason(int error, const std::string &executable);

// Keeps a copy of the process's environment as it is now, for every later
// Start. Called at start-up before the toolkit sets its own variables, which
// are meant for the editor and not for the simulator; until then, Start
// passes the environment as it is.
void KeepStartEnvironment();

// Sends SIGTERM to the process group, and SIGKILL `grace` later to whatever
// is left of it. The second is left to a process of its own, so that it
// happens also when the editor has ended in between.
void StopGroup(pid_t group, std::chrono::milliseconds grace = STOP_GRACE);

// Whether a process of `group` still runs. An orphan that ended stays in its
// group, as a zombie, until its new parent collects it, which some inits
// never do: only members that are no zombies count. `running` keeps the
// members that the last look found running, so that a look reads one small
// file while one of them runs, and goes through /proc only when none does.
bool GroupRuns(pid_t group, std::vector<pid_t> *running);

// How a run's process ended, in the forms the runs pane and the status line show.
struct Ending
{
    int waitStatus = 0;
    bool stopped = false;        // the user asked for it to stop
    long seconds = 0;            // from start to end
    bool statusKnown = true;     // false: someone else collected the process
    bool helpersRunning = false; // something of the run goes on after it
};

// "12 s", "3 min 4 s", "2 h 0 min 4 s".
std::string DurationText(long seconds);
// "Finished: exit status 0 after 12 s", "Ended with exit status 3 after 12 s",
// "Killed by signal 11 (Segmentation fault) after 12 s", "Stopped after 12 s",
// "Ended after 12 s; its exit status is unknown"; while helpers run, followed
// by "; helper processes still running".
std::string OutcomeText(const Ending &ending);
// What follows the executable's name in the status line once the run is
// over: "finished (exit status 0)", "ended with exit status 3", "was killed
// by signal 11 (Segmentation fault)", "was stopped", "ended; its exit status
// is unknown". `failed` tells whether it is an error.
std::string StatusText(const Ending &ending, bool *failed);

// The command as a shell would take it: each word quoted where it needs it.
std::string ShellCommand(const std::string &executable, const std::string &document);

} // namespace simulatorProcess

#endif
