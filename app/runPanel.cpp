/*
 * Shows one simulator run as a grid of read-only facts above a list of its latest output lines.
 * Follow gives the panel a process and starts a watcher on it; each Poll then asks the watcher for
 * the end and for changed lines, and hands the lines to the output view. A run ends in two steps,
 * first its process and then any helpers, and Poll answers true when both are over.
 * EndingStatusText reads what the first step stored, so it has meaning only after that.
 */
#include "runPanel.h"

#include "accessibility.h"
#include "toolkitText.h"

#include <wx/datetime.h>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// A line longer than this shows its start only; the log holds it whole.
constexpr size_t SHOWN_LINE_BYTES = 2000;

// Where the text a terminal would leave of a line starts: after its last
// "\r", a "\r" that ends the line (as in "\r\n") left out.
std::string ShownPart(const std::string &line)
{
    size_t end = line.size();
    if (end > 0 && line[end - 1] == '\r')
        --end;
    // With "10%\r20%\r" the size is 8 and end becomes 7; the search from index 6 finds the "\r" at
    // 3, so start is 4 and "20%" is shown. An end of 0 is kept out because end - 1 would wrap
    // around.
    const size_t lastReturn = end == 0 ? std::string::npos : line.rfind('\r', end - 1);
    const size_t start = lastReturn == std::string::npos ? 0 : lastReturn + 1;
    return line.substr(start, std::min(end - start, SHOWN_LINE_BYTES));
}
} // namespace

// ------------------------------------------------------------ RunOutputView

RunOutputView::RunOutputView(wxWindow *parent)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "output")
{
    SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    // Measured after the font is set, as it depends on it. The 2 extra pixels leave one above the
    // text, where OnDrawItem starts it.
    m_lineHeight = GetCharHeight() + 2;
    // Room for its scroll bar however low the pane is made.
    SetMinSize(wxSize(-1, 2 * m_lineHeight));
    SetAccessibleName(this, "Output");
}

void RunOutputView::ShowLines(std::vector<std::string> lines)
{
    // Judged before the lines are replaced, while the visible rows still belong to the old list. A
    // user who has scrolled up to read is not pulled back down.
    const bool atEnd = m_lines.empty() || GetVisibleRowsEnd() >= m_lines.size();
    m_lines = std::move(lines);
    SetItemCount(m_lines.size());
    if (atEnd && !m_lines.empty())
    {
        // With a height of 100 and rows of 18, 5 rows fit, so 42 lines scroll to row 37. The
        // minimum of 1 keeps the target on the last row when the pane is lower than one row.
        const size_t inView = std::max<size_t>(1, static_cast<size_t>(GetClientSize().y / m_lineHeight));
        ScrollToRow(m_lines.size() > inView ? m_lines.size() - inView : 0);
    }
    // The text of the rows can change while their number stays the same.
    Refresh();
}

wxString RunOutputView::LineText(size_t line) const
{
    return line < m_lines.size() ? TextFromUtf8Bytes(ShownPart(m_lines[line])) : wxString();
}

void RunOutputView::OnDrawItem(wxDC &dc, const wxRect &rect, size_t line) const
{
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(line) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                          : GetForegroundColour());
    dc.DrawText(LineText(line), rect.x + 2, rect.y + 1);
}

wxCoord RunOutputView::OnMeasureItem(size_t) const
{
    return m_lineHeight;
}

// ----------------------------------------------------------------- RunPanel

RunPanel::RunPanel(wxWindow *parent, const wxString &executable, const wxString &command,
                   const wxString &folder, const std::string &logPath, const wxString &logNote)
    : wxScrolledWindow(parent), m_executable(executable), m_logPath(logPath),
      m_start(std::chrono::steady_clock::now())
{
    wxFlexGridSizer *rows = new wxFlexGridSizer(2, wxSize(8, 2));
    rows->AddGrowableCol(1);
    AddRow(rows, "Command", command);
    AddRow(rows, "Working folder", folder);
    AddRow(rows, "Started", wxDateTime::Now().FormatISOCombined(' '));
    m_elapsed = AddRow(rows, "Elapsed", "0 s");
    AddRow(rows, "Log file", logPath.empty() ? logNote : TextFromUtf8Bytes(logPath));
    m_outcome = AddRow(rows, "Outcome", "Running");
    m_output = new RunOutputView(this);

    wxBoxSizer *column = new wxBoxSizer(wxVERTICAL);
    column->Add(rows, 0, wxEXPAND | wxALL, 4);
    column->Add(m_output, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    SetSizer(column);
    SetScrollRate(0, 10);
}

// A read-only text, so that a path can be selected and copied; named for
// the tests and for screen readers by its label.
wxTextCtrl *RunPanel::AddRow(wxSizer *rows, const wxString &label, const wxString &value)
{
    rows->Add(new wxStaticText(this, wxID_ANY, label + ":"), 0, wxALIGN_CENTER_VERTICAL);
    wxTextCtrl *text = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxDefaultSize,
                                      wxTE_READONLY | wxBORDER_NONE, wxDefaultValidator, label);
    SetAccessibleName(text, label);
    rows->Add(text, 1, wxEXPAND);
    return text;
}

void RunPanel::Follow(pid_t pid)
{
    m_pid = pid;
    m_watcher = std::make_unique<RunWatcher>(pid, m_logPath);
}

void RunPanel::ShowStartFailure(const wxString &text)
{
    m_ended = true;
    m_outcome->ChangeValue(text);
}

// The panel does not count as ended here: Poll still has to see the process and its helpers go.
void RunPanel::Stop(std::chrono::milliseconds grace)
{
    if (!IsGoing())
        return;
    m_stopped = true;
    simulatorProcess::StopGroup(m_pid, grace);
}

long RunPanel::SecondsSoFar() const
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start).count());
}

bool RunPanel::Poll()
{
    if (!IsGoing())
        return false;
    RunWatcher::End end;
    // Asked before the lines are taken: the watcher reports the end only after its last read, so
    // the lines taken next include the final output. The other way round, that output could be
    // missed.
    const bool processEnded = m_watcher->Ended(&end);
    std::vector<std::string> lines;
    if (m_watcher->TakeNewLines(&lines))
        m_output->ShowLines(std::move(lines));
    if (!m_processEnded)
    {
        const long seconds = SecondsSoFar();
        if (seconds != m_shownSeconds)
        {
            m_shownSeconds = seconds;
            m_elapsed->ChangeValue(simulatorProcess::DurationText(seconds));
        }
    }
    if (!processEnded)
        return false;
    const bool firstSeen = !m_processEnded;
    if (firstSeen)
        TakeProcessEnd(end);
    // If the process ends while helpers run, the outcome is written now and again at the poll that
    // finds them gone.
    if (firstSeen || end.helpersRunning != m_ending.helpersRunning)
    {
        m_ending.helpersRunning = end.helpersRunning;
        m_outcome->ChangeValue(simulatorProcess::OutcomeText(m_ending));
    }
    m_ended = !end.helpersRunning;
    return m_ended;
}

// The run's time and how it ended are its process's: helpers that go on
// keep it going, but do not change what it did.
void RunPanel::TakeProcessEnd(const RunWatcher::End &end)
{
    m_processEnded = true;
    m_runTime = end.at - m_start;
    m_ending.waitStatus = end.waitStatus;
    m_ending.statusKnown = end.statusKnown;
    // Copied once, at the process's end: a Stop that comes later, for the helpers, does not turn a
    // finished run into a stopped one.
    m_ending.stopped = m_stopped;
    m_ending.seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(m_runTime).count());
    m_elapsed->ChangeValue(simulatorProcess::DurationText(m_ending.seconds));
}

wxString RunPanel::EndingStatusText(bool *failed) const
{
    // Must come before the return, which reads the flag this call sets; failed may not be null.
    const std::string how = simulatorProcess::StatusText(m_ending, failed);
    return (*failed ? "ERROR: " : "") + m_executable + " " + wxString::FromUTF8(how);
}
