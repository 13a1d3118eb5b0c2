// The runs pane: starting a run with its entry, following the runs until
// they end, Stop, and sharing the splitter's height with the page book.
#include "runsPane.h"

#include "commandIds.h"
#include "fileNames.h"
#include "runLogs.h"
#include "runPanel.h"
#include "simulatorProcess.h"

#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/notifmsg.h>
#include <wx/splitter.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>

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

wxString StartFailure(const wxString &executable, const wxString &reason)
{
    return "ERROR: Could not start " + DisplayedFileName(executable) + ": " + reason;
}

// The height the two sides of a splitter share, the sash left out.
int SharedHeight(const wxSplitterWindow &splitter)
{
    return splitter.GetClientSize().y - splitter.GetSashSize();
}
} // namespace

RunsPane::RunsPane(wxFrame *frame, wxSplitterWindow *splitter, const frameLayout::Scale &scale, Owner owner)
    : m_frame(frame), m_splitter(splitter),
      m_book(new wxNotebook(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "runs")), m_scale(scale),
      m_owner(std::move(owner)), m_stopGrace(simulatorProcess::STOP_GRACE), m_notify(NotifyDesktop)
{
    m_book->Hide();
    m_splitter->SetMinimumPaneSize(m_scale(frameLayout::SMALLEST_RUNS_PANE));
    // The shares are kept by onSplitterSize: the toolkit's gravity rounds each
    // resize's part down, so a window sized a pixel at a time, as a window
    // manager does while its edge is dragged, would give it all to the pane.
    m_splitter->SetSashGravity(0.0);
    m_splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, &RunsPane::onSashChanging, this);
    m_splitter->Bind(wxEVT_SIZE, &RunsPane::onSplitterSize, this);
    m_frame->Bind(wxEVT_MENU, &RunsPane::onStop, this, CMD_STOP);
    m_frame->Bind(wxEVT_MENU, &RunsPane::onShowRuns, this, CMD_SHOW_RUNS);
    m_timer.Bind(wxEVT_TIMER, &RunsPane::onTimer, this);
}

// The frame and the splitter outlive the pane, which is no event handler
// the toolkit could unbind by itself. Runs still going go on; their
// watchers only collect them when they end.
RunsPane::~RunsPane()
{
    m_timer.Stop();
    m_frame->Unbind(wxEVT_MENU, &RunsPane::onShowRuns, this, CMD_SHOW_RUNS);
    m_frame->Unbind(wxEVT_MENU, &RunsPane::onStop, this, CMD_STOP);
    m_splitter->Unbind(wxEVT_SIZE, &RunsPane::onSplitterSize, this);
    m_splitter->Unbind(wxEVT_SPLITTER_SASH_POS_CHANGING, &RunsPane::onSashChanging, this);
}

RunPanel *RunsPane::Entry(size_t index) const
{
    return static_cast<RunPanel *>(m_book->GetPage(index));
}

// The height that shows the current entry's rows and the first lines of its
// output below the run tabs; the smallest pane while there is none.
int RunsPane::Needs() const
{
    const int smallest = m_scale(frameLayout::SMALLEST_RUNS_PANE);
    const auto *run = static_cast<const RunPanel *>(m_book->GetCurrentPage());
    if (!run)
        return smallest;
    const wxSize page(m_splitter->GetClientSize().x, run->HeightShowing(OPENING_OUTPUT_LINES));
    return std::max(m_book->CalcSizeFromPage(page).y, smallest);
}

// The pane takes its room from the book. It first opens at a third of the
// height at most, showing its entry's rows and a few lines of output, the
// window growing for them within the screen; and then as it stood when hidden.
void RunsPane::Show(bool show)
{
    if (show && !m_splitter->IsSplit())
    {
        const int needs = m_bookShare == 0 ? Needs() : 0;
        m_owner.makeRoom(needs);
        if (m_bookShare == 0)
        {
            const int pane = frameLayout::RunsPaneOpeningHeight(SharedHeight(*m_splitter), needs, m_scale);
            m_bookShare = static_cast<double>(SharedHeight(*m_splitter) - pane) / SharedHeight(*m_splitter);
        }
        const int sash = static_cast<int>(std::lround(m_bookShare * SharedHeight(*m_splitter)));
        m_splitter->SplitHorizontally(m_splitter->GetWindow1(), m_book,
                                      std::max(sash, frameLayout::SmallestBook(m_scale)));
    }
    else if (!show && m_splitter->IsSplit())
        m_splitter->Unsplit(m_book);
    m_frame->GetMenuBar()->Check(CMD_SHOW_RUNS, show);
}

void RunsPane::onShowRuns(wxCommandEvent &)
{
    Show(!m_splitter->IsSplit());
}

// Only the user's drag moves the sash this way; where they leave it sets
// the shares from then on.
void RunsPane::onSashChanging(wxSplitterEvent &event)
{
    const int smallestBook = frameLayout::SmallestBook(m_scale);
    if (event.GetSashPosition() < smallestBook)
        event.SetSashPosition(smallestBook);
    if (SharedHeight(*m_splitter) > 0)
        m_bookShare = static_cast<double>(event.GetSashPosition()) / SharedHeight(*m_splitter);
}

// A taller or lower window is shared between book and pane as they stood.
// The splitter's own handler follows and keeps each side's smallest height.
void RunsPane::onSplitterSize(wxSizeEvent &event)
{
    event.Skip();
    if (m_splitter->IsSplit() && SharedHeight(*m_splitter) > 0)
        m_splitter->SetSashPosition(static_cast<int>(std::lround(m_bookShare * SharedHeight(*m_splitter))),
                                    false);
}

// The status line draws itself at once, so it is set before the pane
// changes, not in the middle of it. The logs folder is looked at anew on
// every Run, so that one removed meanwhile is made again and one made
// unsafe is refused.
void RunsPane::Start(const wxString &executable, const wxString &document, const wxString &done)
{
    const runLogs::Folder logs(runLogs::LogFolder());
    if (!logs.Refusal().empty())
    {
        Refuse(executable, document, TextFromUtf8Bytes(logs.Refusal()));
        return;
    }
    runLogs::RunLog log;
    const int logError = logs.CreateLog(&log);

    pid_t pid = 0;
    const std::string executableBytes = FileNameBytes(executable);
    const int error = simulatorProcess::Start(executableBytes, FileNameBytes(document), log.descriptor, &pid);
    const wxString failure =
        error
            ? StartFailure(executable, wxString(simulatorProcess::StartFailureReason(error, executableBytes)))
            : wxString();
    if (error)
        WriteToLog(log.descriptor, failure);
    const wxString executing =
        (done.empty() ? wxString() : done + " ") + "Executing " + DisplayedFileName(executable);
    wxLogStatus(m_frame, "%s", error ? failure : executing);

    RunPanel *run = AddEntry(executable, document, log.path, "none (" + wxSysErrorMsgStr(logError) + ")");
    if (error)
        run->ShowStartFailure(failure);
    else
    {
        run->Follow(pid);
        m_timer.Start(RUNS_UPDATE_MILLISECONDS);
    }
    // The simulator holds the log, and its lock, from here on.
    if (log.descriptor >= 0)
        close(log.descriptor);
    logs.PruneLogs();
}

// A logs folder that another user could have put there or may change: the
// run would write its log, and prune, where that user chose.
void RunsPane::Refuse(const wxString &executable, const wxString &document, const wxString &reason)
{
    const wxString failure = StartFailure(executable, reason);
    wxLogStatus(m_frame, "%s", failure);
    AddEntry(executable, document, std::string(), "none (" + reason + ")")->ShowStartFailure(failure);
}

RunPanel *RunsPane::AddEntry(const wxString &executable, const wxString &document, const std::string &logPath,
                             const wxString &logNote)
{
    DropOldEntries();
    const std::string command =
        simulatorProcess::ShellCommand(FileNameBytes(executable), FileNameBytes(document));
    RunPanel *run = new RunPanel(m_book, DisplayedFileName(executable), TextFromUtf8Bytes(command),
                                 DisplayedFileName(wxGetCwd()), logPath, logNote);
    ++m_started;
    // Showing the new tab would give it the focus; the user's field keeps it.
    wxWindow *focus = wxWindow::FindFocus();
    m_book->AddPage(run, wxString::Format("Run %d", m_started), true);
    if (m_started == 1)
        Show(true);
    if (focus)
        focus->SetFocus();
    return run;
}

// The pane keeps as many entries as there are logs; the oldest ended ones
// make room. A run still going keeps its entry.
void RunsPane::DropOldEntries()
{
    for (size_t page = 0; page < m_book->GetPageCount() && m_book->GetPageCount() >= KEPT_RUN_ENTRIES;)
    {
        if (Entry(page)->IsGoing())
            ++page;
        else
            m_book->DeletePage(page);
    }
}

void RunsPane::onTimer(wxTimerEvent &)
{
    bool going = false;
    for (size_t page = 0; page < m_book->GetPageCount(); ++page)
    {
        RunPanel *run = Entry(page);
        if (run->Poll())
            ReportEnd(*run);
        going = going || run->IsGoing();
    }
    if (!going)
        m_timer.Stop();
}

void RunsPane::ReportEnd(RunPanel &run)
{
    bool failed = false;
    const wxString text = run.EndingStatusText(&failed);
    wxLogStatus(m_frame, "%s", text);
    if (!m_frame->IsActive())
        m_notify(text, failed);
}

// The run shown in the pane, or the latest while the pane is hidden.
RunPanel *RunsPane::RunToStop() const
{
    if (m_book->GetPageCount() == 0)
        return nullptr;
    const int shown =
        m_splitter->IsSplit() ? m_book->GetSelection() : static_cast<int>(m_book->GetPageCount()) - 1;
    return shown < 0 ? nullptr : Entry(static_cast<size_t>(shown));
}

void RunsPane::onStop(wxCommandEvent &)
{
    RunPanel *run = RunToStop();
    if (!run || !run->IsGoing())
    {
        wxLogStatus(m_frame, "%s", "No run of the simulator to stop");
        return;
    }
    run->Stop(m_stopGrace);
    wxLogStatus(m_frame, "%s", "Stopping " + run->Executable());
}

bool RunsPane::AnyGoing() const
{
    for (size_t page = 0; page < m_book->GetPageCount(); ++page)
        if (Entry(page)->IsGoing())
            return true;
    return false;
}

void RunsPane::StopAll()
{
    for (size_t page = 0; page < m_book->GetPageCount(); ++page)
        Entry(page)->Stop(m_stopGrace);
}
