// The main window: menus, status line and the commands that the user gives;
// it hosts the open document and the window's parts (the page book, find,
// the runs pane, the watch of the file) and wires them together.
#ifndef QUORVEX_MYFRAME_H
#define QUORVEX_MYFRAME_H

#include <wx/frame.h>
#include <wx/string.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "commandIds.h"
#include "fileChooser.h"
#include "frameLayout.h"
#include "openDocument.h"
#include "questions.h"

class FileWatch;
class FindBar;
class Finder;
class FrameFit;
class PageBook;
class RunsPane;
class wxBoxSizer;
class wxImageList;
class wxMenuBar;
class wxMessageDialog;
class wxNotebook;
class wxPanel;
class wxSplitterWindow;

class MyFrame : public wxFrame
{
  public:
    // The file dialogs' seam: what the frame asks for and what the user answered.
    using FileDialogRequest = FileChooser::Request;
    using FileDialogAnswer = FileChooser::Answer;
    using FileDialogRunner = FileChooser::Runner;
    using QuestionRunner = Questions::Runner;

    // The shell.
    MyFrame(const wxString &title, const wxPoint &pos, const wxSize &size,
            long style = wxDEFAULT_FRAME_STYLE);
    ~MyFrame() override;

    wxNotebook *CurrentBook();
    // The pages of the document: what the other parts of the window and
    // the tests set values and find fields through.
    PageBook *CurrentPageBook() { return m_pageBook.get(); }
    // The find bar above the page book; hidden until Find opens it.
    FindBar *CurrentFindBar();

    // Every outcome goes through here, wxLogStatus's too: shown in the
    // status line and announced to a screen reader (statusLine.h).
    void SetStatusText(const wxString &text, int number = 0) override;

    // Replaces how file dialogs are shown, so that tests need no modal loop.
    void SetFileDialogRunner(FileDialogRunner runner) { m_fileChooser->SetRunner(std::move(runner)); }
    // Replaces how questions are shown, for the same reason.
    void SetQuestionRunner(QuestionRunner runner) { m_questions->SetRunner(std::move(runner)); }
    // Replaces the system calls of saving, so that tests can make them fail.
    void SetFileOperations(const FileOperations &operations) { m_openDocument.SetFileOperations(operations); }

    // Replaces how the end of a run is told to the desktop.
    void SetNotifier(std::function<void(const wxString &text, bool failed)> notifier);
    // How long Stop waits after SIGTERM before SIGKILL; tests shorten it.
    void SetStopGrace(std::chrono::milliseconds grace);

    const ElementHandle &Document() const { return m_openDocument.Document(); }
    wxString ParametersPath() const;

    // Reading a document into the tree.
    void LoadFromPath(const wxString &path);
    // Reads the current file again; the window stays as the user left it.
    void ReloadDocument();
    // Open File once the path is known; also what a dropped file does.
    void OpenDocumentFile(const wxString &path);

    // The page book shows the document's pages, each built when
    // it is first shown, and the frame takes the tallest page's height.
    void BuildPages();

    // Writing the fields back and saving.
    // Writes the fields into the tree and the tree to `path`, and reads back
    // `path`, the file just written: from then on it is the document's file
    // (ParametersPath), whose values the window shows as saved. False when
    // nothing was written; the status line says why, and the path, the
    // fields and what they hold stay as they were.
    bool SaveDocumentTo(wxString path);

    // Another program's change of the current file.
    // Watches the current file's folder from now on; the event loop must run.
    void StartWatching();
    // By its stamp or by its bytes (fileVersion.h).
    using DiskLook = ::DiskLook;
    // Looks whether the current file changed on disk since it was last read
    // or written, and acts on it: loads it again, asks first when there are
    // edits, or says that it was removed or cannot be loaded. While a modal
    // dialog is open, the look waits until it closes.
    void CheckFileOnDisk(DiskLook look);
    // Goes to the field of one of the find bar's lines.
    void GoToLine(int line);

  private:
    // The shell.
    void onExit(wxCommandEvent &event);
    void onAbout(wxCommandEvent &event);
    void onIdle(wxIdleEvent &event);
    wxStatusBar *OnCreateStatusBar(int number, long style, wxWindowID id, const wxString &name) override;
    void onCharHook(wxKeyEvent &event);
    void CreatePageIcons();
    void CreatePageBook();

    // Loading.
    void onOpenFile(wxCommandEvent &event);
    void LoadDocument(const wxString &path);
    // What the status line says about the last load: the path followed by
    // " loaded.", or the error with its reason.
    wxString LoadStatusText() const;
    void AcceptDroppedDocuments();

    // Saving.
    void onSave(wxCommandEvent &event);
    void onSaveAs(wxCommandEvent &event);
    void OpenInsteadOfSaving(const wxString &path);
    bool WriteAndReload(const wxString &path, const DocumentSave &save, const ExpectedVersion &expected);

    // When to ask before typed values, a file or a run are lost.
    void onClose(wxCloseEvent &event);
    bool HasUnsavedEdits();
    bool SettleUnsavedEdits();
    bool MayReplaceFile(const wxString &path);
    bool SettleRunningSimulators();

    // Choosing the simulator and running it.
    void onSelectExecutable(wxCommandEvent &event);
    void onRun(wxCommandEvent &event);

    // What a look at the file finds, and what the window does with it.
    void onActivate(wxActivateEvent &event);
    // Tells the watch the current file's paths.
    void WatchCurrentFile();
    bool TakeChangedFile();
    bool TakeUnseenChangeBeforeRun(wxString *done);
    bool EditsFit(const DocumentRead &read);
    // `*expected`: the version of `path` that the write may replace.
    bool MayWriteOverFile(const wxString &path, ExpectedVersion *expected);

    // Finding a parameter: the find bar above the page book, with what it
    // asks of the pages.
    void CreateFinder();

    // Owned: the document, its file, and the version of the file last read
    // or written; the executable's path; the window's parts.
    OpenDocument m_openDocument;
    wxString m_executablePath;
    std::unique_ptr<PageBook> m_pageBook;
    std::unique_ptr<RunsPane> m_runsPane;
    std::unique_ptr<Finder> m_finder;
    std::unique_ptr<FileWatch> m_fileWatch;
    std::unique_ptr<FrameFit> m_fit;
    std::unique_ptr<FileChooser> m_fileChooser;
    std::unique_ptr<Questions> m_questions;
    // Owned and deleted by the frame: the icons of the pages' tabs.
    wxImageList *m_pageIcons = nullptr;

    // The window tree owns these: the main panel, its sizer, and the
    // splitter where the page book shares the room with the runs pane.
    wxPanel *m_mainPanel = nullptr;
    wxBoxSizer *m_frameSizer = nullptr;
    wxSplitterWindow *m_bookSplitter = nullptr;

    // The layout's numbers at the window's font.
    frameLayout::Scale m_layoutScale;

    // What onIdle saw last: the book, its page count and its selection.
    struct IdleSeen
    {
        wxNotebook *book = nullptr;
        int pageCount = -1;
        int selection = -1;
    };
    IdleSeen m_idleSeen;

    wxDECLARE_EVENT_TABLE();
};

// The menu bar of the main window.
wxMenuBar *CreateMainMenuBar();

// The main window as the application creates it: titled, placed and styled
// once for the program and for the tests. Not yet shown.
MyFrame *CreateMainFrame();

#endif
