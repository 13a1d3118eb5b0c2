#include "runPanel.h"

#include "accessibility.h"
#include "toolkitText.h"

#include <wx/clipbrd.h>
#include <wx/datetime.h>
#include <wx/dc.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <glib.h>

#include <algorithm>

namespace
{
// A line longer than this shows its start only; the log holds it whole.
constexpr size_t SHOWN_LINE_BYTES = 2000;

// Around an entry's rows and its output.
constexpr int ENTRY_MARGIN = 4;

// Where the text a terminal would leave of a line starts: after its last
// "\r", a "\r" that ends the line (as in "\r\n") left out.
std::string ShownPart(const std::string &line)
{
    size_t end = line.size();
    if (end > 0 && line[end - 1] == '\r')
        --end;
    const size_t lastReturn = end == 0 ? std::string::npos : line.rfind('\r', end - 1);
    const size_t start = lastReturn == std::string::npos ? 0 : lastReturn + 1;
    return line.substr(start, std::min(end - start, SHOWN_LINE_BYTES));
}
} // namespace

// ------------------------------------------------------------ RunOutputView

namespace
{
enum
{
    ID_OPEN_LOG_FOLDER = wxID_HIGHEST + 1
};

// A screen reader hears no more of a flood than this many of its lines.
constexpr size_t ANNOUNCED_LINES = 20;

// The desktop's own opener, found on the PATH and given the folder as its
// one argument; started on its own, so that it needs no reaping.
wxString OpenWithDesktop(const std::string &folder)
{
    char *argv[] = {const_cast<char *>("xdg-open"), const_cast<char *>(folder.c_str()), nullptr};
    GError *error = nullptr;
    if (g_spawn_async(
            nullptr, argv, nullptr,
            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL),
            nullptr, nullptr, nullptr, &error))
        return wxString();
    const wxString why = wxString::FromUTF8(error->message);
    g_error_free(error);
    return why;
}

RunOutputView::FolderOpener &TheFolderOpener()
{
    static RunOutputView::FolderOpener opener = OpenWithDesktop;
    return opener;
}
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(RunOutputView, wxVListBox)
    EVT_KEY_DOWN(RunOutputView::onKeyDown)
    EVT_MOTION(RunOutputView::onDrag)
    EVT_CONTEXT_MENU(RunOutputView::onContextMenu)
    EVT_MENU(wxID_COPY, RunOutputView::onCopy)
    EVT_MENU(ID_OPEN_LOG_FOLDER, RunOutputView::onOpenLogFolder)
    EVT_LISTBOX(wxID_ANY, RunOutputView::onSelectionChanged)
wxEND_EVENT_TABLE()
// clang-format on

RunOutputView::RunOutputView(wxWindow *parent, const std::string &logFolder)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLB_MULTIPLE, "output"),
      m_logFolder(logFolder)
{
    SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    m_lineHeight = GetCharHeight() + 2;
    // Room for its scroll bar however low the pane is made.
    SetMinSize(wxSize(-1, HeightForLines(2)));
    ExposeLinesAsText(this, this);
    SetAccessibleName(this, "Output");
}

RunOutputView::~RunOutputView()
{
    ExposeLinesAsText(this, nullptr);
}

RunOutputView::FolderOpener RunOutputView::SetFolderOpener(FolderOpener opener)
{
    std::swap(TheFolderOpener(), opener);
    return opener;
}

void RunOutputView::ShowLines(std::vector<std::string> lines, size_t dropped)
{
    const bool atEnd = m_lines.empty() || GetVisibleRowsEnd() >= m_lines.size();
    const bool caretAtEnd = m_lines.empty() || CaretLine() + 1 >= m_lines.size();
    const size_t oldCount = m_lines.size();
    dropped = std::min(dropped, oldCount);
    m_lines = std::move(lines);
    SetItemCount(m_lines.size());
    KeepSelectionOnItsLines(oldCount == 0 ? 0 : dropped);
    if (atEnd && !m_lines.empty())
    {
        const size_t inView = std::max<size_t>(1, static_cast<size_t>(GetClientSize().y / m_lineHeight));
        ScrollToRow(m_lines.size() > inView ? m_lines.size() - inView : 0);
    }
    if (caretAtEnd && Current() != wxNOT_FOUND && !m_lines.empty())
        DoSetCurrent(static_cast<int>(m_lines.size() - 1));
    // Only the user who follows the output at its end wants to hear it.
    const wxString heard =
        caretAtEnd && HasFocus() ? NewText(oldCount - std::min(dropped, oldCount)) : wxString();
    LinesChanged(this, dropped, heard);
    Refresh();
}

// The selection and the caret stay on the text they were on.
void RunOutputView::KeepSelectionOnItsLines(size_t dropped)
{
    // Walking the selection visits every line, selected or not: a view
    // without one returns at once.
    if (dropped == 0 || GetSelectedCount() == 0)
        return;
    std::vector<size_t> selected;
    unsigned long cookie = 0;
    for (int line = GetFirstSelected(cookie); line != wxNOT_FOUND; line = GetNextSelected(cookie))
        if (static_cast<size_t>(line) >= dropped)
            selected.push_back(static_cast<size_t>(line) - dropped);
    DoSelectAll(false);
    for (size_t line : selected)
        Select(line);
    const int current = Current();
    if (current != wxNOT_FOUND)
        DoSetCurrent(static_cast<size_t>(current) >= dropped ? current - static_cast<int>(dropped) : 0);
}

// The text that came after the first `kept` lines of the old text, at
// most its last ANNOUNCED_LINES lines.
wxString RunOutputView::NewText(size_t kept) const
{
    const size_t grown = kept == 0 ? 0 : kept - 1; // the old last line may have grown
    size_t first = std::max(grown, m_lines.size() > ANNOUNCED_LINES ? m_lines.size() - ANNOUNCED_LINES : 0);
    wxString text;
    for (size_t line = first; line < m_lines.size(); ++line)
        text += (text.empty() ? "" : "\n") + LineText(line);
    return text;
}

wxString RunOutputView::LineText(size_t line) const
{
    return line < m_lines.size() ? TextFromUtf8Bytes(ShownPart(m_lines[line])) : wxString();
}

wxString RunOutputView::SelectedText() const
{
    wxString text;
    unsigned long cookie = 0;
    bool first = true;
    for (int line = GetFirstSelected(cookie); line != wxNOT_FOUND;
         line = GetNextSelected(cookie), first = false)
        text += (first ? "" : "\n") + LineText(static_cast<size_t>(line));
    return text;
}

// The toolkit's list keeps its current row to itself in this mode.
int RunOutputView::Current() const
{
    if (IsCurrent(static_cast<size_t>(wxNOT_FOUND)))
        return wxNOT_FOUND;
    for (size_t line = GetVisibleRowsBegin(); line < m_lines.size(); ++line)
        if (IsCurrent(line))
            return static_cast<int>(line);
    for (size_t line = 0; line < m_lines.size(); ++line)
        if (IsCurrent(line))
            return static_cast<int>(line);
    return wxNOT_FOUND;
}

size_t RunOutputView::CaretLine() const
{
    const int current = Current();
    if (current != wxNOT_FOUND)
        return static_cast<size_t>(current);
    return m_lines.empty() ? 0 : m_lines.size() - 1;
}

void RunOutputView::SelectedLines(size_t *first, size_t *end) const
{
    *first = *end = 0;
    unsigned long cookie = 0;
    for (int line = GetFirstSelected(cookie); line != wxNOT_FOUND; line = GetNextSelected(cookie))
    {
        if (*first == *end)
            *first = static_cast<size_t>(line);
        *end = static_cast<size_t>(line) + 1;
    }
}

void RunOutputView::SelectLines(size_t first, size_t end)
{
    DoSelectAll(false);
    if (first < end && first < m_lines.size())
        SelectRange(first, std::min(end, m_lines.size()) - 1);
    LinesSelectionChanged(this);
}

void RunOutputView::CopySelection()
{
    const wxString text = SelectedText();
    if (GetSelectedCount() == 0 || !wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

void RunOutputView::onKeyDown(wxKeyEvent &event)
{
    const bool ctrlOnly = event.GetModifiers() == wxMOD_CONTROL;
    if (ctrlOnly && event.GetKeyCode() == 'A')
    {
        SelectLines(0, m_lines.size());
        return;
    }
    if (ctrlOnly && event.GetKeyCode() == 'C')
    {
        CopySelection();
        return;
    }
    const int caret = Current();
    event.Skip();
    CallAfter(
        [this, caret]
        {
            if (Current() != caret)
                LinesCaretMoved(this);
        });
}

// The toolkit's list selects on a click; a drag goes on from there.
void RunOutputView::onDrag(wxMouseEvent &event)
{
    event.Skip();
    if (!event.LeftIsDown() || !event.Dragging())
        return;
    const int line = VirtualHitTest(event.GetPosition().y);
    if (line == wxNOT_FOUND || line == Current())
        return;
    DoHandleItemClick(line, ItemClick_Shift);
}

std::unique_ptr<wxMenu> RunOutputView::MakeContextMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    menu->Append(wxID_COPY, "Copy");
    menu->Append(ID_OPEN_LOG_FOLDER, "Open Log Folder");
    menu->Enable(wxID_COPY, GetSelectedCount() > 0);
    menu->Enable(ID_OPEN_LOG_FOLDER, !m_logFolder.empty());
    return menu;
}

void RunOutputView::onContextMenu(wxContextMenuEvent &)
{
    std::unique_ptr<wxMenu> menu = MakeContextMenu();
    PopupMenu(menu.get());
}

void RunOutputView::onCopy(wxCommandEvent &)
{
    CopySelection();
}

void RunOutputView::onOpenLogFolder(wxCommandEvent &)
{
    if (m_logFolder.empty())
        return;
    const wxString why = TheFolderOpener()(m_logFolder);
    if (!why.empty())
        wxLogStatus(wxGetTopLevelParent(this), "ERROR: Could not open %s: %s", TextFromUtf8Bytes(m_logFolder),
                    why);
}

void RunOutputView::onSelectionChanged(wxCommandEvent &event)
{
    event.Skip();
    LinesSelectionChanged(this);
    LinesCaretMoved(this);
}

void RunOutputView::OnDrawItem(wxDC &dc, const wxRect &rect, size_t line) const
{
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(line) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                          : GetForegroundColour());
    dc.DrawText(LineText(line), rect.x + 2, rect.y + 1);
}

int RunOutputView::HeightForLines(int lines) const
{
    return lines * m_lineHeight + GetWindowBorderSize().y;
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
    m_rows = rows;
    AddRow(rows, "Command", command);
    AddRow(rows, "Working folder", folder);
    AddRow(rows, "Started", wxDateTime::Now().FormatISOCombined(' '));
    m_elapsed = AddRow(rows, "Elapsed", "0 s");
    AddRow(rows, "Log file", logPath.empty() ? logNote : TextFromUtf8Bytes(logPath));
    m_outcome = AddRow(rows, "Outcome", "Running");
    m_output = new RunOutputView(this, logPath.substr(0, logPath.rfind('/') + 1));

    wxBoxSizer *column = new wxBoxSizer(wxVERTICAL);
    column->Add(rows, 0, wxEXPAND | wxALL, ENTRY_MARGIN);
    column->Add(m_output, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, ENTRY_MARGIN);
    SetSizer(column);
    SetScrollRate(0, 10);
}

// Above and below the rows, and below the output.
int RunPanel::HeightShowing(int outputLines) const
{
    return m_rows->CalcMin().y + 3 * ENTRY_MARGIN + m_output->HeightForLines(outputLines);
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
    const bool processEnded = m_watcher->Ended(&end);
    std::vector<std::string> lines;
    size_t dropped = 0;
    if (m_watcher->TakeNewLines(&lines, &dropped))
        m_output->ShowLines(std::move(lines), dropped);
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
    m_ending.stopped = m_stopped;
    m_ending.seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(m_runTime).count());
    m_elapsed->ChangeValue(simulatorProcess::DurationText(m_ending.seconds));
}

wxString RunPanel::EndingStatusText(bool *failed) const
{
    const std::string how = simulatorProcess::StatusText(m_ending, failed);
    return (*failed ? "ERROR: " : "") + m_executable + " " + wxString::FromUTF8(how);
}
