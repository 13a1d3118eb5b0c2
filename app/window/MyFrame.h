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
#include "frameLayout.h"
#include "fileVersion.h"
#include "fileWriterThread.h"
#include "parameterSearch.h"
#include "simulatorProcess.h"
#include "textEncoding.h"
#include "xmlParser.h"

class FindBar;
class PageBook;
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
    // The pages of the document: what the other parts of the window and
    // the tests set values and find fields through.
    PageBook *CurrentPageBook() { return m_pageBook.get(); }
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
    void SetFileOperations(const FileOperations &operations) { m_fileOperations = &operations; }

    // Replaces how the end of a run is told to the desktop.
    void SetNotifier(Notifier notifier) { m_notify = std::move(notifier); }
    // How long Stop waits after SIGTERM before SIGKILL; tests shorten it.
    void SetStopGrace(std::chrono::milliseconds grace) { m_stopGrace = grace; }

    const ElementHandle &Document() const { return m_document; }
    const wxString &ParametersPath() const { return m_parametersPath; }

    // MyFrame_loading.cpp: reading a document into the tree.
    void LoadFromPath(const wxString &path);
    // Reads the current file again; the window stays as the user left it.
    void ReloadDocument();
    // Open File once the path is known; also what a dropped file does.
    void OpenDocumentFile(const wxString &path);

    // MyFrame.cpp: the page book shows the document's pages, each built when
    // it is first shown, and the frame takes the tallest page's height.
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
    // How a look at the file tells a change: by its stamp (a change of
    // device, inode, size or times), or by its bytes, which a rewrite of the
    // same size within one tick of the clock cannot fool.
    enum class DiskLook
    {
        Stamp,
        Contents
    };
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
    // The outcome of a load: the document (empty after a failure), its report,
    // whether its whole text was UTF-8, and the text it was read from, for
    // the place of what the load warns of.
    void TakeLoadedDocument(const ElementHandle &document, const ParseReport &report, bool textIsUtf8,
                            const char *text, size_t size);
    // The same, its encoding already decided (DetectDocumentEncoding).
    void TakeDocument(const ElementHandle &document, const ParseReport &report, DocumentEncoding encoding,
                      const char *text, size_t size);
    // A document read from its file but not taken yet, with what the file held.
    struct DocumentRead
    {
        std::string path;
        ElementHandle document; // empty after a failure
        ParseReport report = PARSE_REPORT_NONE;
        // Decided once, when it is read: what is asked about it before it is
        // taken reads it as the pages will.
        DocumentEncoding encoding = DocumentEncoding::Utf8;
        HeapText bytes; // null when nothing could be read
        size_t size = 0;
        FileStamp stamp;
    };
    DocumentRead ReadDocumentFile(const wxString &path);
    void TakeDocumentRead(DocumentRead &read);
    wxString ChooseDocumentFile(long style, const wxString &proposed);
    void AcceptDroppedDocuments();

    // MyFrame_saving.cpp
    void onSave(wxCommandEvent &event);
    void onSaveAs(wxCommandEvent &event);
    wxString ChooseSaveAsPath();
    void OpenInsteadOfSaving(const wxString &path);
    bool WriteAndReload(const wxString &path, const char *text, size_t size, const ExpectedVersion &expected);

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
    void RememberReadFile(DocumentRead &read);
    void RememberWrittenFile(const wxString &path, const FileStamp &stamp, const char *text, size_t size);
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

    ElementHandle m_document;
    // Decided at load from the document's bytes; see textEncoding.h.
    DocumentEncoding m_documentEncoding = DocumentEncoding::Utf8;
    // Why the last load failed; its error is PARSE_ERR_NONE after a success.
    ParseReport m_loadReport = PARSE_REPORT_NONE;
    // After a success: the first thing in the text the load warns of.
    LoadWarning m_loadWarning;
    wxString m_executablePath;
    wxString m_parametersPath;
    wxPanel *m_mainPanel = nullptr;
    std::unique_ptr<PageBook> m_pageBook;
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
    const FileOperations *m_fileOperations = &systemFileOperations;
    FileWriterThread m_fileWriter;

    // The file as the last load read it or the last save wrote it.
    FileVersion m_fileVersion;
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
