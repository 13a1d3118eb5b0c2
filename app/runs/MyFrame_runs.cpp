// MyFrame, the runs pane: each run of the simulator as a tab below the page
// book, followed until it ends; Stop, and the desktop told of a run's end.
#include "MyFrame.h"

#include "fileNames.h"
#include "frameLayout.h"
#include "runLogs.h"
#include "runPanel.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/notifmsg.h>
#include <wx/splitter.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// About 10 times a second: often enough to look live, rarely enough that a
// flood of output costs the window nothing.
constexpr int RUNS_UPDATE_MILLISECONDS = 100;
// The output the pane shows when it first opens, below the entry's rows.
constexpr int OPENING_OUTPUT_LINES = 5;
// The runs the pane keeps, as many as their logs; older ended ones go.
constexpr size_t KEPT_RUN_ENTRIES = runLogs::KEPT_LOGS;

// Without a notification service (as under Xvfb) nothing shows, and the
// toolkit's complaint about it is not the user's business.
void NotifyDesktop(const wxString &text, bool failed)
{
    wxLogNull quiet;
    wxNotificationMessage notification("QUORVEX Settings", text, nullptr,
                                       failed ? wxICON_ERROR : wxICON_INFORMATION);
    notification.Show();
}

// A run that writes its log where none can be made still runs; its output
// then goes where the editor's own goes.
void WriteToLog(int log, const wxString &text)
{
    const wxString line = text + "\n";
    const wxScopedCharBuffer utf8 = line.utf8_str();
    if (log >= 0 && write(log, utf8.data(), utf8.length()) < 0)
    {
        // The entry shows the text; the log is only a copy.
    }
}
} // namespace

void MyFrame::CreateRunsPane()
{
    m_notify = NotifyDesktop;
    m_runsBook = new wxNotebook(m_bookSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "runs");
    m_runsBook->Hide();
    m_bookSplitter->SetMinimumPaneSize(m_layoutScale(frameLayout::SMALLEST_RUNS_PANE));
    // The shares are kept by onSplitterSize: the toolkit's gravity rounds each
    // resize's part down, so a window sized a pixel at a time, as a window
    // manager does while its edge is dragged, would give it all to the pane.
    m_bookSplitter->SetSashGravity(0.0);
    m_bookSplitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, &MyFrame::onSashChanging, this);
    m_bookSplitter->Bind(wxEVT_SIZE, &MyFrame::onSplitterSize, this);
}

namespace
{
// The height the two sides of a splitter share, the sash left out.
int SharedHeight(const wxSplitterWindow &splitter)
{
    return splitter.GetClientSize().y - splitter.GetSashSize();
}
} // namespace

// The height that shows the current entry's rows and the first lines of its
// output below the run tabs; the smallest pane while there is none.
int MyFrame::RunsPaneNeeds() const
{
    const int smallest = m_layoutScale(frameLayout::SMALLEST_RUNS_PANE);
    const auto *run = static_cast<const RunPanel *>(m_runsBook->GetCurrentPage());
    if (!run)
        return smallest;
    const wxSize page(m_bookSplitter->GetClientSize().x, run->HeightShowing(OPENING_OUTPUT_LINES));
    return std::max(m_runsBook->CalcSizeFromPage(page).y, smallest);
}

// The pane takes its room from the book. It first opens at a third of the
// height at most, showing its entry's rows and a few lines of output, the
// window growing for them within the screen; and then as it stood when hidden.
void MyFrame::ShowRunsPane(bool show)
{
    if (show && !m_bookSplitter->IsSplit())
    {
        const int needs = m_bookShare == 0 ? RunsPaneNeeds() : 0;
        MakeRoomForBookSide(true, needs);
        if (m_bookShare == 0)
        {
            const int pane =
                frameLayout::RunsPaneOpeningHeight(SharedHeight(*m_bookSplitter), needs, m_layoutScale);
            m_bookShare =
                static_cast<double>(SharedHeight(*m_bookSplitter) - pane) / SharedHeight(*m_bookSplitter);
        }
        const int sash = static_cast<int>(std::lround(m_bookShare * SharedHeight(*m_bookSplitter)));
        m_bookSplitter->SplitHorizontally(m_bookSplitter->GetWindow1(), m_runsBook,
                                          std::max(sash, frameLayout::SmallestBook(m_layoutScale)));
    }
    else if (!show && m_bookSplitter->IsSplit())
        m_bookSplitter->Unsplit(m_runsBook);
    GetMenuBar()->Check(CMD_SHOW_RUNS, show);
}

void MyFrame::onShowRuns(wxCommandEvent &)
{
    ShowRunsPane(!m_bookSplitter->IsSplit());
}

// Only the user's drag moves the sash this way; where they leave it sets
// the shares from then on.
void MyFrame::onSashChanging(wxSplitterEvent &event)
{
    const int smallestBook = frameLayout::SmallestBook(m_layoutScale);
    if (event.GetSashPosition() < smallestBook)
        event.SetSashPosition(smallestBook);
    if (SharedHeight(*m_bookSplitter) > 0)
        m_bookShare = static_cast<double>(event.GetSashPosition()) / SharedHeight(*m_bookSplitter);
}

// A taller or lower window is shared between book and pane as they stood.
// The splitter's own handler follows and keeps each side's smallest height.
void MyFrame::onSplitterSize(wxSizeEvent &event)
{
    event.Skip();
    if (m_bookSplitter->IsSplit() && SharedHeight(*m_bookSplitter) > 0)
        m_bookSplitter->SetSashPosition(
            static_cast<int>(std::lround(m_bookShare * SharedHeight(*m_bookSplitter))), false);
}

// Starts the simulator on the saved document, in the current folder, with
// an entry of its own in the pane whether it starts or not. The status line
// draws itself at once, so it is set before the pane changes, not in the
// middle of it. The logs folder is looked at anew on every Run, so that one
// removed meanwhile is made again and one made unsafe is refused.
void MyFrame::StartRun(const wxString &done)
{
    const std::string executable = FileNameBytes(m_executablePath);
    const std::string document = m_openDocument.Path();
    const runLogs::Folder logs(runLogs::LogFolder());
    if (!logs.Refusal().empty())
    {
        RefuseRun(executable, document, TextFromUtf8Bytes(logs.Refusal()));
        return;
    }
    runLogs::RunLog log;
    const int logError = logs.CreateLog(&log);

    pid_t pid = 0;
    const int error = simulatorProcess::Start(executable, document, log.descriptor, &pid);
    const wxString failure =
        error ? StartFailure(wxString(simulatorProcess::StartFailureReason(error, executable))) : wxString();
    if (error)
        WriteToLog(log.descriptor, failure);
    const wxString executing =
        (done.empty() ? wxString() : done + " ") + "Executing " + DisplayedFileName(m_executablePath);
    wxLogStatus(this, "%s", error ? failure : executing);

    RunPanel *run = AddRunEntry(executable, document, log.path, "none (" + wxSysErrorMsgStr(logError) + ")");
    if (error)
        run->ShowStartFailure(failure);
    else
    {
        run->Follow(pid);
        m_runsTimer.Start(RUNS_UPDATE_MILLISECONDS);
    }
    // The simulator holds the log, and its lock, from here on.
    if (log.descriptor >= 0)
        close(log.descriptor);
    logs.PruneLogs();
}

wxString MyFrame::StartFailure(const wxString &reason) const
{
    return "ERROR: Could not start " + DisplayedFileName(m_executablePath) + ": " + reason;
}

// A logs folder that another user could have put there or may change: the
// run would write its log, and prune, where that user chose.
void MyFrame::RefuseRun(const std::string &executable, const std::string &document, const wxString &reason)
{
    const wxString failure = StartFailure(reason);
    wxLogStatus(this, "%s", failure);
    AddRunEntry(executable, document, std::string(), "none (" + reason + ")")->ShowStartFailure(failure);
}

RunPanel *MyFrame::AddRunEntry(const std::string &executable, const std::string &document,
                               const std::string &logPath, const wxString &logNote)
{
    DropOldRunEntries();
    RunPanel *run = new RunPanel(m_runsBook, DisplayedFileName(m_executablePath),
                                 TextFromUtf8Bytes(simulatorProcess::ShellCommand(executable, document)),
                                 DisplayedFileName(wxGetCwd()), logPath, logNote);
    ++m_runsStarted;
    // Showing the new tab would give it the focus; the user's field keeps it.
    wxWindow *focus = FindFocus();
    m_runsBook->AddPage(run, wxString::Format("Run %d", m_runsStarted), true);
    if (m_runsStarted == 1)
        ShowRunsPane(true);
    if (focus)
        focus->SetFocus();
    return run;
}

// The pane keeps as many entries as there are logs; the oldest ended ones
// make room. A run still going keeps its entry.
void MyFrame::DropOldRunEntries()
{
    for (size_t page = 0;
         page < m_runsBook->GetPageCount() && m_runsBook->GetPageCount() >= KEPT_RUN_ENTRIES;)
    {
        if (static_cast<RunPanel *>(m_runsBook->GetPage(page))->IsGoing())
            ++page;
        else
            m_runsBook->DeletePage(page);
    }
}

void MyFrame::onRunsTimer(wxTimerEvent &)
{
    bool going = false;
    for (size_t page = 0; page < m_runsBook->GetPageCount(); ++page)
    {
        RunPanel *run = static_cast<RunPanel *>(m_runsBook->GetPage(page));
        if (run->Poll())
            ReportRunEnd(*run);
        going = going || run->IsGoing();
    }
    if (!going)
        m_runsTimer.Stop();
}

void MyFrame::ReportRunEnd(RunPanel &run)
{
    bool failed = false;
    const wxString text = run.EndingStatusText(&failed);
    wxLogStatus(this, "%s", text);
    if (!IsActive())
        m_notify(text, failed);
}

// The run shown in the pane, or the latest while the pane is hidden.
RunPanel *MyFrame::RunToStop()
{
    if (m_runsBook->GetPageCount() == 0)
        return nullptr;
    const int shown = m_bookSplitter->IsSplit() ? m_runsBook->GetSelection()
                                                : static_cast<int>(m_runsBook->GetPageCount()) - 1;
    return shown < 0 ? nullptr : static_cast<RunPanel *>(m_runsBook->GetPage(static_cast<size_t>(shown)));
}

void MyFrame::onStop(wxCommandEvent &)
{
    RunPanel *run = RunToStop();
    if (!run || !run->IsGoing())
    {
        wxLogStatus(this, "%s", "No run of the simulator to stop");
        return;
    }
    run->Stop(m_stopGrace);
    wxLogStatus(this, "%s", "Stopping " + run->Executable());
}

bool MyFrame::AnyRunGoing()
{
    for (size_t page = 0; page < m_runsBook->GetPageCount(); ++page)
        if (static_cast<RunPanel *>(m_runsBook->GetPage(page))->IsGoing())
            return true;
    return false;
}

void MyFrame::StopAllRuns()
{
    for (size_t page = 0; page < m_runsBook->GetPageCount(); ++page)
        static_cast<RunPanel *>(m_runsBook->GetPage(page))->Stop(m_stopGrace);
}
