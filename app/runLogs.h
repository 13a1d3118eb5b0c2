// The log files of simulator runs: the only files the editor keeps between
// sessions. Each run appends its whole output to a log of its own, locked
// (flock) on the descriptor that the simulator inherits, so that a log is
// locked for as long as anything of its run still runs, in any editor.
#ifndef QUORVEX_RUNLOGS_H
#define QUORVEX_RUNLOGS_H

#include <cstddef>
#include <string>

namespace runLogs
{

constexpr size_t KEPT_LOGS = 20;

// $XDG_STATE_HOME/quorvex-settings/runs, or ~/.local/state/... when it is
// unset, empty or relative; empty when neither gives an absolute folder.
std::string LogFolder(const char *stateHome, const char *home);
// The same, from the environment.
std::string LogFolder();

struct RunLog
{
    std::string path;
    int descriptor = -1; // open for appending, locked, closed on exec
};

// Creates the folder as needed (private to the user) and a new log in it,
// named by its start so that names sort as the runs started. Answers 0, or
// the errno of what failed.
int CreateLog(const std::string &folder, RunLog *log);

// Deletes all but the `keep` newest logs of the folder, except those that
// are locked: their runs are still going.
void PruneLogs(const std::string &folder, size_t keep = KEPT_LOGS);

} // namespace runLogs

#endif
