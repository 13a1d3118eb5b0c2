// Choosing the simulator's executable and starting it on the saved document.
#include "MyFrame.h"

#include "fileNames.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <thread>

namespace
{

// Programs here carry no suffix, so the only useful filter shows every file.
#ifdef __WINDOWS__
const char EXECUTABLE_WILDCARD[] = "*.exe";
#else
const char EXECUTABLE_WILDCARD[] = "*";
#endif

// Starts `path` with `argv`. The program gets standard input, output and
// error but none of the editor's other descriptors (display connection,
// open files), and signals as a shell would give them: none blocked, each
// with its default action. Answers 0, or why the program could not start.
int StartProgram(const char *path, const char *const argv[], pid_t &pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int error =
        posix_spawn(&pid, path, &actions, &attributes, const_cast<char *const *>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Starts the simulator on the document. A file with the run bit that is no
// program (a script without "#!") runs through the shell, as execvp and a
// command line run it: simulator wrappers rely on that.
int StartSimulator(const std::string &executable, const std::string &document, pid_t &pid)
{
    const char *const argv[] = {executable.c_str(), document.c_str(), nullptr};
    int error = StartProgram(executable.c_str(), argv, pid);
    if (error == ENOEXEC)
    {
        const char *const shellArgv[] = {"/bin/sh", executable.c_str(), document.c_str(), nullptr};
        error = StartProgram("/bin/sh", shellArgv, pid);
    }
    return error;
}

// Collects the simulator's exit status when it ends, so that it does not
// stay behind as a zombie; the editor itself never waits for it.
void ReapWhenItEnds(pid_t pid)
{
    try
    {
        std::thread(
            [pid]
            {
                while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
                {
                }
            })
            .detach();
    }
    catch (const std::system_error &)
    {
        // No thread to spare: the process is reaped when the editor exits.
    }
}

} // namespace

// Status texts go out as a "%s" argument, never as the format: a path with a
// percent sign is shown as it is.
void MyFrame::onSelectExecutable(wxCommandEvent &)
{
    // In the current executable's folder with it selected; without one, in
    // the document's folder.
    const wxString &current = m_executablePath.empty() ? m_parametersPath : m_executablePath;
    const wxString name = m_executablePath.empty() ? wxString() : wxFileNameFromPath(m_executablePath);
    wxFileDialog dialog(this, "Select a file", wxPathOnly(current), name, "*.*", 0, wxDefaultPosition);
    dialog.SetWildcard(EXECUTABLE_WILDCARD);
    const wxString path = m_runFileDialog(dialog);
    if (path.empty())
    {
        // Cancel forgets an earlier choice, so Run cannot start a program the
        // user just declined to pick.
        m_executablePath.clear();
        wxLogStatus(this, "%s", "ERROR: Error while selecting executable file!");
        return;
    }
    m_executablePath = path;
    wxLogStatus(this, "%s", DisplayedFileName(m_executablePath) + " selected");
}

void MyFrame::onRun(wxCommandEvent &)
{
    if (m_executablePath.empty())
    {
        wxLogStatus(this, "%s", "ERROR: No executable selected");
        return;
    }
    // Before the save, so that a relative document path is written where the
    // simulator, started in this folder, will look for it.
    wxSetWorkingDirectory(wxPathOnly(m_executablePath));
    // Without edits the file already holds the document: it runs as it is,
    // so that a read-only reference document can be run. A failed save has
    // put its reason in the status line; starting the simulator on an old or
    // missing file would hide it. Without a document the save refuses.
    const bool mustSave = m_document.isNull() || HasUnsavedEdits();
    if (mustSave && !SaveDocumentTo(m_parametersPath))
        return;

    // An argument vector, not a command line: no quoting, so no character in
    // either path can split it or add arguments.
    pid_t pid = 0;
    const int error = StartSimulator(FileNameBytes(m_executablePath), FileNameBytes(m_parametersPath), pid);
    if (error != 0)
    {
        wxLogStatus(this, "%s",
                    "ERROR: Could not start " + DisplayedFileName(m_executablePath) + ": " +
                        wxSysErrorMsgStr(error));
        return;
    }
    ReapWhenItEnds(pid);
    wxLogStatus(this, "%s", "Executing " + DisplayedFileName(m_executablePath));
}
