// The runs pane below the page book: each run of the simulator as a tab,
// followed until it ends; Stop, Show Runs, and the desktop told of a run's
// end. It shares the page book's splitter, and knows nothing of documents:
// it is given the files to run and asks its owner for room.
#ifndef QUORVEX_RUNSPANE_H
#define QUORVEX_RUNSPANE_H

#include "frameLayout.h"

#include <wx/string.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <string>

class RunPanel;
class wxCommandEvent;
class wxFrame;
class wxNotebook;
class wxSizeEvent;
class wxSplitterEvent;
class wxSplitterWindow;

class RunsPane
{
  public:
    // What the pane asks of its owner.
    struct Owner
    {
        // The pane is about to open: the book's side of the splitter is to
        // get room for it, `firstOpeningNeeds` being what it needs when it
        // opens for the first time (0 afterwards).
        std::function<void(int firstOpeningNeeds)> makeRoom;
    };
    // Tells the desktop that a run ended while the window was not active.
    using Notifier = std::function<void(const wxString &text, bool failed)>;

    // The pane handles Stop and Show Runs of `frame`'s menus, and opens
    // below the page book, the first window of `splitter`.
    RunsPane(wxFrame *frame, wxSplitterWindow *splitter, const frameLayout::Scale &scale, Owner owner);
    ~RunsPane();
    RunsPane(const RunsPane &) = delete;
    RunsPane &operator=(const RunsPane &) = delete;

    // Starts `executable` on the saved `document`, in the current folder,
    // with an entry of its own whether it starts or not. `done` is what was
    // done first, to stand before "Executing" in the status line; empty
    // when there was nothing to say.
    void Start(const wxString &executable, const wxString &document, const wxString &done);
    bool AnyGoing() const;
    void StopAll();

    // Replaces how the end of a run is told to the desktop.
    void SetNotifier(Notifier notifier) { m_notify = std::move(notifier); }
    // How long Stop waits after SIGTERM before SIGKILL; tests shorten it.
    void SetStopGrace(std::chrono::milliseconds grace) { m_stopGrace = grace; }

  private:
    void onShowRuns(wxCommandEvent &event);
    void onStop(wxCommandEvent &event);
    void onTimer(wxTimerEvent &event);
    void onSashChanging(wxSplitterEvent &event);
    void onSplitterSize(wxSizeEvent &event);

    void Show(bool show);
    int Needs() const;
    void Refuse(const wxString &executable, const wxString &document, const wxString &reason);
    RunPanel *AddEntry(const wxString &executable, const wxString &document, const std::string &logPath,
                       const wxString &logNote);
    void DropOldEntries();
    void ReportEnd(RunPanel &run);
    RunPanel *RunToStop() const;
    RunPanel *Entry(size_t index) const;

    // Borrowed: the frame whose menus the pane's commands are, and the
    // splitter it shares with the page book.
    wxFrame *m_frame;
    wxSplitterWindow *m_splitter;
    // Owned by the window tree: a tab per run, the latest last.
    wxNotebook *m_book;

    // Owned.
    frameLayout::Scale m_scale;
    Owner m_owner;
    int m_started = 0;
    // The book's share of the splitter's height (past the sash) as the pane
    // first opened or the user last left it; 0 before the pane first opens.
    double m_bookShare = 0;
    // While a run goes, takes in its output and notices its end.
    wxTimer m_timer;
    std::chrono::milliseconds m_stopGrace;
    Notifier m_notify;
};

#endif
