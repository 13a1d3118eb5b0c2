// The main window: menus, status line, the page book and the editing state.
// Its operations are split into files named after it, by concern:
// MyFrame.cpp (shell and page book), MyFrame_loading.cpp, MyFrame_pages.cpp,
// MyFrame_saving.cpp, MyFrame_questions.cpp, MyFrame_launcher.cpp and
// MyFrame_runs.cpp.
#ifndef QUORVEX_MYFRAME_H
#define QUORVEX_MYFRAME_H

#include <wx/frame.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <chrono>

#include <functional>
#include <string>
#include <vector>

#include "atomicFile.h"
#include "fileWriterThread.h"
#include "simulatorProcess.h"
#include "textEncoding.h"
#include "xmlParser.h"

class wxBookCtrlEvent;
class wxBoxSizer;
class wxFileDialog;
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
    CMD_STOP = 6040,
    CMD_SHOW_RUNS = 6041,
    TIMER_RUNS = 6042
};

class MyFrame : public wxFrame
{
  public:
    // Shows a file dialog and answers the chosen path, or an empty string
    // when the user cancelled.
    using FileDialogRunner = std::function<wxString(wxFileDialog &)>;
    // Shows a question and answers the identifier of the button chosen;
    // Escape answers wxID_CANCEL.
    using QuestionRunner = std::function<int(wxMessageDialog &)>;

    // MyFrame.cpp: the shell.
    MyFrame(const wxString &title, const wxPoint &pos, const wxSize &size,
            long style = wxDEFAULT_FRAME_STYLE);
    ~MyFrame() override;

    wxNotebook *CurrentBook();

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
    void LoadDocument(const wxString &path);
    // Open File once the path is known; also what a dropped file does.
    void OpenDocumentFile(const wxString &path);
    // What the status line says about the last load: the path followed by
    // " loaded.", or the error with its reason.
    wxString LoadStatusText() const;

    // MyFrame_pages.cpp: building the pages. A page gets its windows when it
    // is first shown.
    void BuildPages();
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
    void ReloadPages(const ShownPages &shown, DocumentEncoding pagesEncoding);

    // MyFrame_saving.cpp: writing the fields back and saving.
    bool SaveDocumentTo(wxString path);

  private:
    // MyFrame.cpp
    void onExit(wxCommandEvent &event);
    void onAbout(wxCommandEvent &event);
    void onIdle(wxIdleEvent &event);
    void onSize(wxSizeEvent &event);
    void CreateAccelerators();
    void CreatePageIcons();
    void CreatePageBook();
    void FitToPage(int pageBottom);
    int ClientHeightFor(int wanted);
    int DecorationHeight() const;

    // MyFrame_loading.cpp
    void onOpenFile(wxCommandEvent &event);
    // The outcome of a load: the document (empty after a failure), its report
    // and whether its whole text was UTF-8.
    void TakeLoadedDocument(const ElementHandle &document, const ParseReport &report, bool textIsUtf8);
    wxString ChooseDocumentFile(long style);
    void AcceptDroppedDocuments();

    // MyFrame_pages.cpp
    void onPageChanged(wxBookCtrlEvent &event);
    void ReplacePages(int selection);
    void RefreshPages(const ShownPages &shown, DocumentEncoding pagesEncoding);
    void RemoveAllPages();
    void BuildPage(size_t index);

    // MyFrame_saving.cpp
    void onSave(wxCommandEvent &event);
    void onSaveAs(wxCommandEvent &event);
    bool WriteAndReload(const wxString &path, const char *text, size_t size);

    // MyFrame_questions.cpp: asking before typed values or a file are lost.
    void onClose(wxCloseEvent &event);
    bool HasUnsavedEdits();
    bool SettleUnsavedEdits();
    bool MayReplaceFile(const wxString &path);
    bool SettleRunningSimulators();

    // MyFrame_launcher.cpp
    void onSelectExecutable(wxCommandEvent &event);
    void onRun(wxCommandEvent &event);

    // MyFrame_runs.cpp: the runs pane, below the page book.
    void onShowRuns(wxCommandEvent &event);
    void onStop(wxCommandEvent &event);
    void onRunsTimer(wxTimerEvent &event);
    void onSashChanging(wxSplitterEvent &event);
    void CreateRunsPane();
    void ShowRunsPane(bool show);
    void MakeRoomForRunsPane();
    void StartRun();
    RunPanel *AddRunEntry(const std::string &executable, const std::string &document,
                          const std::string &logPath, int logError);
    void DropOldRunEntries();
    void ReportRunEnd(RunPanel &run);
    RunPanel *RunToStop();
    bool AnyRunGoing();
    void StopAllRuns();

    ElementHandle m_document;
    // Decided at load from the document's bytes; see textEncoding.h.
    DocumentEncoding m_documentEncoding = DocumentEncoding::Utf8;
    // Why the last load failed; its error is PARSE_ERR_NONE after a success.
    ParseReport m_loadReport = {PARSE_ERR_NONE, 0, 0, 0};
    wxString m_executablePath;
    wxString m_parametersPath;
    wxPanel *m_mainPanel = nullptr;
    wxNotebook *m_tabBook = nullptr;
    // The page book's parent: it shares the room with the runs pane.
    wxSplitterWindow *m_bookSplitter = nullptr;
    // The runs pane: a tab per run, the latest last.
    wxNotebook *m_runsBook = nullptr;
    int m_runsStarted = 0;
    // Where the user left the sash, for the next showing of the pane.
    int m_runsSash = 0;
    // While a run goes, takes in its output and notices its end.
    wxTimer m_runsTimer;
    std::chrono::milliseconds m_stopGrace = simulatorProcess::STOP_GRACE;
    Notifier m_notify;
    wxBoxSizer *m_frameSizer = nullptr;
    wxImageList *m_pageIcons = nullptr;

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

    FileDialogRunner m_runFileDialog;
    QuestionRunner m_runQuestion;
    const FileOperations *m_fileOperations = &systemFileOperations;
    FileWriterThread m_fileWriter;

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
