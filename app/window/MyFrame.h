// The main window: menus, status line, the page book and the editing state.
// Its operations are split into files named after it, by concern:
// MyFrame.cpp (shell and page book), MyFrame_loading.cpp, MyFrame_pages.cpp,
// MyFrame_saving.cpp, MyFrame_questions.cpp, MyFrame_launcher.cpp,
// MyFrame_watching.cpp, MyFrame_edits.cpp, MyFrame_find.cpp and
// MyFrame_runs.cpp.
#ifndef QUORVEX_MYFRAME_H
#define QUORVEX_MYFRAME_H

#include <wx/frame.h>
#include <wx/fswatcher.h>
#include <wx/modalhook.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "atomicFile.h"
#include "documentLoad.h"
#include "documentSave.h"
#include "frameLayout.h"
#include "fileVersion.h"
#include "openDocument.h"
#include "parameterSearch.h"
#include "simulatorProcess.h"
#include "textEncoding.h"
#include "xmlParser.h"

class FindBar;
class wxBookCtrlEvent;
class wxBoxSizer;
class wxImageList;
class wxMenuBar;
class wxMessageDialog;
class wxNotebook;
class wxPanel;
class wxSplitterEvent;
class wxSplitterWindow;
class RunPanel;

enum
{
    CMD_OPEN_FILE = 6010,
    CMD_SELECT_EXECUTABLE = 6011,
    CMD_RUN = 6012,
    CMD_SAVE = 6013,
    CMD_SAVE_AS = 6014,
    CMD_ABOUT = 6015,
    WIN_TAB_BOOK = 6021,
    CMD_FIND = 6030,
    CMD_FIND_NEXT = 6031,
    CMD_FIND_PREVIOUS = 6032,
    CMD_SHOW_EDITED = 6033,
    CMD_REVERT_ALL = 6034,
    CMD_STOP = 6040,
    CMD_SHOW_RUNS = 6041,
    TIMER_RUNS = 6042,
    TIMER_DISK_SETTLED = 6060
};

// An edited parameter: where it stands, its field, the names that the
// review shows, and its saved and shown texts.
struct EditedParameter
{
    ParameterPlace place;
    wxWindow *field;
    wxString page, group, name;
    wxString saved, shown;
};

// `Page › Group › Name`: a parameter as the find bar's lines and the
// questions name it in full.
wxString ParameterPath(const wxString &page, const wxString &group, const wxString &name);

class MyFrame : public wxFrame
{
  public:
    // A file dialog the frame asks for, and what the user answered: the
    // chosen path (empty: Cancel) and the filter left chosen, by its place.
    struct FileDialogRequest
    {
        wxWindow *parent;
        wxString message, directory, filename, wildcard;
        long style; // wxFD_OPEN, wxFD_SAVE or 0, as wxFileDialog takes it
    };
    struct FileDialogAnswer
    {
        wxString path;
        int filter = 0;
    };
    // Shows the file dialog a request describes and answers what was chosen.
    using FileDialogRunner = std::function<FileDialogAnswer(const FileDialogRequest &)>;
    // Shows a question and answers the identifier of the button chosen;
    // Escape answers wxID_CANCEL.
    using QuestionRunner = std::function<int(wxMessageDialog &)>;

    // MyFrame.cpp: the shell.
    MyFrame(const wxString &title, const wxPoint &pos, const wxSize &size,
            long style = wxDEFAULT_FRAME_STYLE);
    ~MyFrame() override;

    wxNotebook *CurrentBook();
    // The find bar above the page book; hidden until Find opens it.
    FindBar *CurrentFindBar() { return m_findBar; }

    // Every outcome goes through here, wxLogStatus's too: shown in the
    // status line and announced to a screen reader (statusLine.h).
    void SetStatusText(const wxString &text, int number = 0) override;

    // Replaces how file dialogs are shown, so that tests need no modal loop.
    void SetFileDialogRunner(FileDialogRunner runner) { m_runFileDialog = std::move(runner); }
    // Replaces how questions are shown, for the same reason.
    void SetQuestionRunner(QuestionRunner runner) { m_runQuestion = std::move(runner); }
    // Tells the desktop that a run ended while the window was not active.
    using Notifier = std::function<void(const wxString &text, bool failed)>;

    // Replaces the system calls of saving, so that tests can make them fail.
    void SetFileOperations(const FileOperations &operations) { m_openDocument.SetFileOperations(operations); }

    // Replaces how the end of a run is told to the desktop.
    void SetNotifier(Notifier notifier) { m_notify = std::move(notifier); }
    // How long Stop waits after SIGTERM before SIGKILL; tests shorten it.
    void SetStopGrace(std::chrono::milliseconds grace) { m_stopGrace = grace; }

    const ElementHandle &Document() const { return m_openDocument.Document(); }
    wxString ParametersPath() const;

    // MyFrame_loading.cpp: reading a document into the tree.
    void LoadFromPath(const wxString &path);
    // Reads the current file again; the window stays as the user left it.
    void ReloadDocument();
    // Open File once the path is known; also what a dropped file does.
    void OpenDocumentFile(const wxString &path);

    // MyFrame_pages.cpp: building the pages. A page gets its windows when it
    // is first shown.
    void BuildPages();

    // MyFrame_saving.cpp: writing the fields back and saving.
    // Writes the fields into the tree and the tree to `path`, and reads back
    // `path`, the file just written: from then on it is the document's file
    // (ParametersPath), whose values the window shows as saved. False when
    // nothing was written; the status line says why, and the path, the
    // fields and what they hold stay as they were.
    bool SaveDocumentTo(wxString path);

    // MyFrame_watching.cpp: another program's change of the current file.
    // Watches the current file's folder from now on; the event loop must run.
    void StartWatching();
    // By its stamp or by its bytes (fileVersion.h).
    using DiskLook = ::DiskLook;
    // Looks whether the current file changed on disk since it was last read
    // or written, and acts on it: loads it again, asks first when there are
    // edits, or says that it was removed or cannot be loaded. While a modal
    // dialog is open, the look waits until it closes.
    void CheckFileOnDisk(DiskLook look);
    // MyFrame_find.cpp: the lines of the find bar, and going to one.
    void GoToLine(int line);

  private:
    // MyFrame.cpp
    void onExit(wxCommandEvent &event);
    void onAbout(wxCommandEvent &event);
    void onIdle(wxIdleEvent &event);
    void onSize(wxSizeEvent &event);
    void AnnounceStatusOnFirstActivation();
    wxStatusBar *OnCreateStatusBar(int number, long style, wxWindowID id, const wxString &name) override;
    void onCharHook(wxKeyEvent &event);
    void CreatePageIcons();
    void CreatePageBook();
    // Without pages the book's place says how to open a document.
    void ShowEmptyHint(bool show);
    void FitToPage(int pageBottom);
    int ClientHeightFor(int wanted);
    int DecorationHeight() const;
    void MakeRoomForBookSide(bool openingRunsPane = false, int firstPaneNeeds = 0);
    void KeepOnScreen();

    // MyFrame_loading.cpp
    void onOpenFile(wxCommandEvent &event);
    void LoadDocument(const wxString &path);
    // What the status line says about the last load: the path followed by
    // " loaded.", or the error with its reason.
    wxString LoadStatusText() const;
    wxString ChooseDocumentFile(long style, const wxString &proposed);
    void AcceptDroppedDocuments();

    // MyFrame_pages.cpp
    // What the book's pages were built from, for a reload to compare the new
    // tree with: the page elements' names, and the elements of the pages that
    // were built (the empty handle for a page never shown).
    struct ShownPages
    {
        std::vector<std::string> names;
        std::vector<ElementHandle> built;
    };
    ShownPages CurrentPages();
    // `pagesEncoding`: the encoding the shown pages were built in.
    // `keepEdits`: an edited field keeps what the user typed or picked, and
    // counts as edited against the new value; the pages must have the same
    // rows, in any encoding.
    void ReloadPages(const ShownPages &shown, DocumentEncoding pagesEncoding, bool keepEdits = false);
    void onPageChanged(wxBookCtrlEvent &event);
    void onPageSize(wxSizeEvent &event);
    void FitPageContent(wxWindow *page);
    void FitColumns(wxWindow *content, const ElementHandle &pageElement);
    void ReplacePages(int selection);
    void RefreshPages(const ShownPages &shown, DocumentEncoding pagesEncoding, bool keepEdits);
    void RemoveAllPages();
    void BuildPage(size_t index);
    // The tab's title, starting with "*" while the page holds an edited field.
    void MarkPageTab(size_t index, bool edited);
    // The tab keeps room for the "*" of the page's title.
    void KeepTabRoomForMark(size_t index);
    // The keys go to the first field of the page shown, if it has one.
    void FocusShownPageFirstField();

    // MyFrame_saving.cpp
    void onSave(wxCommandEvent &event);
    void onSaveAs(wxCommandEvent &event);
    wxString ChooseSaveAsPath();
    void OpenInsteadOfSaving(const wxString &path);
    bool WriteAndReload(const wxString &path, const DocumentSave &save, const ExpectedVersion &expected);

    // MyFrame_questions.cpp: asking before typed values or a file are lost.
    void onClose(wxCloseEvent &event);
    bool HasUnsavedEdits();
    bool SettleUnsavedEdits();
    bool MayReplaceFile(const wxString &path);
    enum class ChangedFileAnswer
    {
        LoadKeepingEdits,
        LoadDiscardingEdits,
        KeepMyVersion
    };
    // `offerKeepingEdits`: the edits fit the new document; `bothChanged`, the
    // fields that it and the user changed (BothChangedSummary), is then the
    // question's detail.
    ChangedFileAnswer AskAboutChangedFile(bool offerKeepingEdits, const wxString &bothChanged);
    bool MayReplaceChangedFile(const wxString &path);
    bool MayRevertEdits(size_t count);
    bool SettleRunningSimulators();

    // MyFrame_launcher.cpp
    void onSelectExecutable(wxCommandEvent &event);
    void onRun(wxCommandEvent &event);

    // MyFrame_watching.cpp
    void onFileSystemEvent(wxFileSystemWatcherEvent &event);
    void onDiskSettled(wxTimerEvent &event);
    void onActivate(wxActivateEvent &event);
    // A folder as it was when its watch was made: one made again under its
    // name is another.
    struct WatchedFolder
    {
        std::string path;
        dev_t device;
        ino_t inode;
        bool operator==(const WatchedFolder &other) const
        {
            return path == other.path && device == other.device && inode == other.inode;
        }
    };
    void WatchCurrentFolder();
    bool IsAboutWatchedFolder(const wxFileName &path) const;
    bool IsAboutWatchedFile(const wxFileName &path) const;
    bool TakeChangedFile();
    bool TakeUnseenChangeBeforeRun(wxString *done);
    bool EditsFit(const DocumentRead &read);
    // `*expected`: the version of `path` that the write may replace.
    bool MayWriteOverFile(const wxString &path, ExpectedVersion *expected);

    // Counts the program's open modal dialogs, so that a look at the file
    // waits until they are closed, and then takes place.
    class ModalDialogs : public wxModalDialogHook
    {
      public:
        explicit ModalDialogs(MyFrame *frame) : m_frame(frame) { Register(); }
        bool AnyOpen() const { return m_open > 0; }

      protected:
        int Enter(wxDialog *dialog) override;
        void Exit(wxDialog *dialog) override;

      private:
        MyFrame *m_frame;
        int m_open = 0;
    };
    // MyFrame_edits.cpp: the marks of edited fields, revert and review.
    void onFieldEditedChanged(wxCommandEvent &event);
    void onRevertAll(wxCommandEvent &event);
    // Every change of a field's edited state goes through here.
    void ShowEditedState(wxWindow *field, bool edited);
    std::vector<EditedParameter> EditedParameters();
    // The unsaved-edits question's detail: what changed.
    wxString EditedSummary();
    // The changed-file question's detail: the edited fields whose value the
    // new version changed too, to another value than the one typed or picked,
    // as `Name: on disk 350 → 380, yours 400`. The edits must fit it.
    wxString BothChangedSummary(const DocumentRead &read);
    // The UTF-8 text now shown by each edited field, by its search entry.
    std::unordered_map<size_t, std::string> TypedValues(const ParameterIndex &index);
    // Where a field of a built page stands, or page -1 when it is no field.
    ParameterPlace PlaceOf(wxWindow *field);
    wxWindow *FieldAt(const ParameterPlace &place);

    // MyFrame_find.cpp
    void onFind(wxCommandEvent &event);
    void onShowEdited(wxCommandEvent &event);
    void onFindNext(wxCommandEvent &event);
    void onFindPrevious(wxCommandEvent &event);
    // Escape, F3 and Shift+F3, and Enter in the field a go-to reached, while
    // the bar is open.
    bool HandleFindBarKey(const wxKeyEvent &event);
    void onHighlightEnd(wxTimerEvent &event);
    void CreateFindBar();
    void OpenFindBar(bool editedOnly);
    void CloseFindBar();
    void RefreshFindList();
    void RefreshFindListLater();
    void GoToStep(int step);
    void HighlightRow(wxWindow *field);
    const ParameterIndex &SearchIndex();
    // The pages show another tree: what the search knew of it is old.
    void SearchedDocumentChanged();

    // MyFrame_runs.cpp: the runs pane, below the page book.
    void onShowRuns(wxCommandEvent &event);
    void onStop(wxCommandEvent &event);
    void onRunsTimer(wxTimerEvent &event);
    void onSashChanging(wxSplitterEvent &event);
    void onSplitterSize(wxSizeEvent &event);
    void CreateRunsPane();
    void ShowRunsPane(bool show);
    int RunsPaneNeeds() const;
    // `done` is what Run did first, to stand before "Executing" in the status
    // line; empty when there was nothing to say.
    void StartRun(const wxString &done = wxString());
    wxString StartFailure(const wxString &reason) const;
    void RefuseRun(const std::string &executable, const std::string &document, const wxString &reason);
    RunPanel *AddRunEntry(const std::string &executable, const std::string &document,
                          const std::string &logPath, const wxString &logNote);
    void DropOldRunEntries();
    void ReportRunEnd(RunPanel &run);
    RunPanel *RunToStop();
    bool AnyRunGoing();
    void StopAllRuns();

    // The document, its file, and the version of the file last read or written.
    OpenDocument m_openDocument;
    wxString m_executablePath;
    wxPanel *m_mainPanel = nullptr;
    wxNotebook *m_tabBook = nullptr;
    // Shown in the book's place while the book has no page; it is no page of
    // the book, which a save pairs with the page elements by position.
    wxWindow *m_emptyHint = nullptr;
    // The page book's parent: it shares the room with the runs pane.
    wxSplitterWindow *m_bookSplitter = nullptr;
    // The runs pane: a tab per run, the latest last.
    wxNotebook *m_runsBook = nullptr;
    int m_runsStarted = 0;
    // The book's share of the splitter's height (past the sash) as the pane
    // first opened or the user last left it; 0 before the pane first opens.
    double m_bookShare = 0;
    // While a run goes, takes in its output and notices its end.
    wxTimer m_runsTimer;
    std::chrono::milliseconds m_stopGrace = simulatorProcess::STOP_GRACE;
    Notifier m_notify;
    wxBoxSizer *m_frameSizer = nullptr;
    wxImageList *m_pageIcons = nullptr;

    // The layout's numbers at the window's font.
    frameLayout::Scale m_layoutScale;

    // The tree the book's pages show, which a page is built from when it is
    // first shown. It outlives a failed load, whose old pages stay on screen.
    ElementHandle m_pagesDocument;
    // Set while pages are added and removed, when the book's page changes
    // must build nothing.
    bool m_replacingPages = false;

    // The client height the opened document asked for (0: none, or the user
    // has sized the window since), the height it was given and the
    // decorations it was limited with; see onSize.
    int m_wantedClientHeight = 0;
    int m_fittedClientHeight = 0;
    int m_fittedDecorations = 0;

    // The status was announced again when the window was first activated.
    bool m_statusAnnouncedOnScreen = false;

    FileDialogRunner m_runFileDialog;
    QuestionRunner m_runQuestion;
    // Made once the event loop runs; tests mostly look directly.
    std::unique_ptr<wxFileSystemWatcher> m_watcher;
    std::vector<WatchedFolder> m_watchedFolders;
    // The file's names, and that of a folder on its way which is gone.
    std::vector<std::string> m_watchedNames;
    // An event said that a watch may have ended.
    bool m_watchesStale = false;
    // Runs once the file's events have stopped for a moment.
    wxTimer m_diskSettled;
    ModalDialogs m_modalDialogs;
    // A look came while a modal dialog was open.
    bool m_diskLookWaiting = false;
    // The find bar, what its lines go to, and the search's index of the
    // shown tree, made when first needed.
    FindBar *m_findBar = nullptr;
    std::vector<ParameterPlace> m_findPlaces;
    std::unique_ptr<ParameterIndex> m_searchIndex;
    bool m_findRefreshPending = false;
    // Where the focus was when the bar opened, the field the last go-to
    // reached, and the field lit up for a moment after it.
    wxWeakRef<wxWindow> m_focusBeforeFind;
    wxWeakRef<wxWindow> m_reachedField;
    wxWeakRef<wxWindow> m_highlightedField;
    wxTimer m_highlightTimer;
    // The fields now edited; one destroyed with its page reads as null.
    std::unordered_map<wxWindow *, wxWeakRef<wxWindow>> m_editedFields;

    // What onIdle saw last: the book, its page count and its selection.
    wxNotebook *m_idleBook = nullptr;
    int m_idlePageCount = -1;
    int m_idleSelection = -1;

    wxDECLARE_EVENT_TABLE();
};

// The menu bar of the main window.
wxMenuBar *CreateMainMenuBar();

// The main window as the application creates it: titled, placed and styled
// once for the program and for the tests. Not yet shown.
MyFrame *CreateMainFrame();

#endif
