// One run of the simulator, as an entry of the runs pane: the command, its
// folder, when it started and how long it took, its log file, how it ended,
// and the end of its output.
#ifndef QUORVEX_RUNPANEL_H
#define QUORVEX_RUNPANEL_H

#include "accessibility.h"
#include "runWatcher.h"
#include "simulatorProcess.h"

#include <wx/scrolwin.h>
#include <wx/vlbox.h>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxMenu;
class wxTextCtrl;

// The end of a run's output, one row per line. It draws only the rows in
// view, so that a pane that keeps 10,000 lines costs no more than one that
// keeps ten. A line shows what a terminal would leave of it: the text after
// its last carriage return. Lines are selected with the mouse (a click, a
// drag, Shift+click) or the keyboard (Shift and the arrows, Ctrl+A), copied
// as they are shown (Ctrl+C or the context menu), and read by a screen
// reader as text, which hears new output while its caret is at the end.
class RunOutputView : public wxVListBox, private AccessibleLines
{
  public:
    // `logFolder`: where the run's log is; empty when it has none.
    RunOutputView(wxWindow *parent, const std::string &logFolder);
    ~RunOutputView() override;

    // Shows these lines instead, `dropped` of the lines shown before having
    // gone from their front; a view scrolled to its end stays there.
    void ShowLines(std::vector<std::string> lines, size_t dropped);
    size_t LineCount() const override { return m_lines.size(); }
    wxString LineText(size_t line) const override;
    // The view's height when it shows `lines` lines, its frame included.
    int HeightForLines(int lines) const;

    // The selected lines as shown, one "\n" between two.
    wxString SelectedText() const;
    // What the context menu offers.
    std::unique_ptr<wxMenu> MakeContextMenu() const;

    // Opens a folder in the desktop's file manager; answers why it could
    // not, or nothing. The tests put their own in.
    using FolderOpener = std::function<wxString(const std::string &folder)>;
    static FolderOpener SetFolderOpener(FolderOpener opener);

  protected:
    void OnDrawItem(wxDC &dc, const wxRect &rect, size_t line) const override;
    wxCoord OnMeasureItem(size_t line) const override;

  private:
    int Current() const;
    size_t CaretLine() const override;
    void SelectedLines(size_t *first, size_t *end) const override;
    void SelectLines(size_t first, size_t end) override;

    void KeepSelectionOnItsLines(size_t dropped);
    wxString NewText(size_t dropped) const;
    void CopySelection();

    void onKeyDown(wxKeyEvent &event);
    void onDrag(wxMouseEvent &event);
    void onContextMenu(wxContextMenuEvent &event);
    void onCopy(wxCommandEvent &event);
    void onOpenLogFolder(wxCommandEvent &event);
    void onSelectionChanged(wxCommandEvent &event);

    std::vector<std::string> m_lines;
    std::string m_logFolder;
    wxCoord m_lineHeight;
    wxDECLARE_EVENT_TABLE();
};

// It scrolls when the pane is made lower than its rows.
class RunPanel : public wxScrolledWindow
{
  public:
    // `command`: as a shell would take it; `logPath`: empty when the run has
    // no log, and `logNote` says why.
    RunPanel(wxWindow *parent, const wxString &executable, const wxString &command, const wxString &folder,
             const std::string &logPath, const wxString &logNote);

    // The run started as `pid`; its output goes to the log.
    void Follow(pid_t pid);
    // The run did not start; `text` says why.
    void ShowStartFailure(const wxString &text);

    // The entry's height when all its rows and `outputLines` lines of
    // output show, its margins included.
    int HeightShowing(int outputLines) const;

    // Also after its process ended, while helpers of the run go on.
    bool IsGoing() const { return m_watcher && !m_ended; }
    // Stops the run and its process group (see simulatorProcess::StopGroup).
    void Stop(std::chrono::milliseconds grace);

    // Takes in the output and the elapsed time; answers whether the run was
    // seen to end now, its helpers included. Then EndingStatusText says how
    // its process ended, for the status line.
    bool Poll();
    wxString EndingStatusText(bool *failed) const;
    const wxString &Executable() const { return m_executable; }
    // From the start until the process was seen to end; zero until then.
    std::chrono::steady_clock::duration RunTime() const { return m_runTime; }

  private:
    wxTextCtrl *AddRow(wxSizer *rows, const wxString &label, const wxString &value);
    long SecondsSoFar() const;
    void TakeProcessEnd(const RunWatcher::End &end);

    wxString m_executable;
    std::string m_logPath;
    std::unique_ptr<RunWatcher> m_watcher;
    pid_t m_pid = 0;
    std::chrono::steady_clock::time_point m_start;
    long m_shownSeconds = -1;
    bool m_stopped = false;
    bool m_processEnded = false; // its process; helpers may go on
    bool m_ended = false;        // all of it
    simulatorProcess::Ending m_ending;
    std::chrono::steady_clock::duration m_runTime{};

    wxSizer *m_rows = nullptr;
    wxTextCtrl *m_elapsed = nullptr;
    wxTextCtrl *m_outcome = nullptr;
    RunOutputView *m_output = nullptr;
};

#endif
