// Helpers of the window tests that run simulators: the run logs in a scratch
// folder, the folder Run changes to given back, fake simulators, and the
// runs pane as the user sees it.
#ifndef QUORVEX_RUNS_TEST_SUPPORT_H
#define QUORVEX_RUNS_TEST_SUPPORT_H

#include "guiTestSupport.h"
#include "runPanel.h"

#include <wx/filefn.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>

namespace guitest
{

// The run logs go below `folder`, not into the home of whoever runs the tests.
class StateHome
{
  public:
    explicit StateHome(const std::string &folder)
    {
        const char *old = getenv("XDG_STATE_HOME");
        m_had = old != nullptr;
        m_old = old ? old : "";
        setenv("XDG_STATE_HOME", folder.c_str(), 1);
    }
    ~StateHome()
    {
        if (m_had)
            setenv("XDG_STATE_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }

  private:
    bool m_had;
    std::string m_old;
};

inline std::string writeScript(const std::string &path, const std::string &body)
{
    scratch::writeFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

inline void selectExecutable(MyFrame &frame, const std::string &path)
{
    answerFileDialogs(frame, wxString::FromUTF8(path));
    sendMenuCommand(frame, CMD_SELECT_EXECUTABLE);
}

inline wxNotebook *runsBook(MyFrame &frame)
{
    return dynamic_cast<wxNotebook *>(wxWindow::FindWindowByName("runs", &frame));
}

inline RunPanel *runEntry(MyFrame &frame, size_t index)
{
    wxNotebook *runs = runsBook(frame);
    return runs && index < runs->GetPageCount() ? dynamic_cast<RunPanel *>(runs->GetPage(index)) : nullptr;
}

// The value of an entry's row, by its label ("Command", "Outcome", ...).
inline wxString entryRow(RunPanel *entry, const char *label)
{
    auto *text = dynamic_cast<wxTextCtrl *>(wxWindow::FindWindowByName(label, entry));
    return text ? text->GetValue() : wxString("(no row \"") + label + "\")";
}

inline RunOutputView *entryOutput(RunPanel *entry)
{
    return dynamic_cast<RunOutputView *>(wxWindow::FindWindowByName("output", entry));
}

// Handles the window's events until `condition` holds, for 30 s at most:
// what it waits for is an event (a process ending, a file appearing).
inline bool handleEventsUntil(const std::function<bool()> &condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxYield();
        wxMilliSleep(10);
    }
    return true;
}

inline bool runEnded(RunPanel *entry)
{
    return handleEventsUntil([entry] { return entryRow(entry, "Outcome") != "Running"; });
}

// Whether the process has ended: gone, or a zombie that its parent (init,
// for an orphan) has yet to collect.
inline bool processGone(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const std::string stat = scratch::readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close, 4, ") Z ") == 0;
}

// The text of an outcome up to its duration, which depends on the machine.
inline wxString withoutDuration(const wxString &outcome)
{
    return outcome.BeforeLast(' ').BeforeLast(' ').BeforeLast(' ');
}

} // namespace guitest

#endif
