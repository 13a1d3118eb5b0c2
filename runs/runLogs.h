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

// The logs folder, looked at and opened once: its logs are created, listed
// and deleted through that descriptor, so that a link swapped in later
// cannot send them elsewhere. The folder and the one above it
// (quorvex-settings/runs) are the editor's own and must be real folders;
// the state home above them is the user's setting and is taken as it is.
class Folder
{
  public:
    // Makes the missing levels, each private to the user, and opens the
    // folder when it is a real folder of the user's that nobody else may
    // write.
    explicit Folder(const std::string &path);
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    const std::string &Path() const { return m_path; }
    // Why the folder must not be used, such as "the run logs folder <path>
    // is a symbolic link"; empty when it is safe or could not be made at
    // all (a run then goes without a log).
    const std::string &Refusal() const { return m_refusal; }

    // A new log, named by its start in UTC so that names sort as the runs
    // started. Answers 0, or the errno of what failed (EPERM when refused).
    int CreateLog(RunLog *log) const;

    // Deletes all but the `keep` newest logs, except those that are locked:
    // their runs are still going.
    void PruneLogs(size_t keep = KEPT_LOGS) const;

  private:
    void Open();
    int OpenOwnLevel(int parent, size_t start, size_t end);
    void Refuse(const std::string &level, const char *why);

    std::string m_path;
    int m_descriptor = -1;
    int m_error = 0; // why it could not be opened
    std::string m_refusal;
};

} // namespace runLogs

#endif
