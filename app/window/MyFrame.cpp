// MyFrame, the shell: construction, menus, status line, the wiring of the
// parts, and the Exit, About and idle handlers.
#include "MyFrame.h"

#include "appIcon.h"
#include "editHistory.h"
#include "fileChooser.h"
#include "fileNames.h"
#include "fileWatch.h"
#include "finder.h"
#include "frameFit.h"
#include "frameLayout.h"
#include "layoutBoundary.h"
#include "pageBook.h"
#include "runsPane.h"
#include "statusLine.h"

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/utils.h>


namespace
{
const char *const FRAME_TITLE = "QUORVEX Settings";


} // namespace

MyFrame::MyFrame(const wxString &title, const wxPoint &pos, const wxSize &size, long style)
    : wxFrame(nullptr, wxID_ANY, title, pos, size, style), m_fileChooser(std::make_unique<FileChooser>(this)),
      m_questions(std::make_unique<Questions>(this))
{
    // Without a readable icon the frame keeps the platform's default one.
    const wxIconBundle icons = AppIconBundle();
    if (!icons.IsEmpty())
        SetIcons(icons);

    m_layoutScale = frameLayout::Scale::ForLineHeight(TextLineHeight(GetHandle()));
    SetMenuBar(CreateMainMenuBar());
    CreateStatusBar(1);
    SetStatusText("No parameters XML file loaded yet!", 0);
    CreatePageIcons();

    m_mainPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(700, 100),
                              wxTAB_TRAVERSAL | wxNO_BORDER | wxCLIP_CHILDREN);
    m_frameSizer = new wxBoxSizer(wxVERTICAL);
    CreatePageBook();
    CreateFinder();
    m_runsPane =
        std::make_unique<RunsPane>(this, m_bookSplitter, m_layoutScale,
                                   RunsPane::Owner{[this](int needs) { m_fit->MakeRoomForBookSide(true, needs); }});
    FileWatch::Owner watchOwner;
    watchOwner.settled = [this]
    {
        WatchCurrentFile();
        CheckFileOnDisk(DiskLook::Stamp);
    };
    watchOwner.dialogsClosed = [this] { CallAfter(&MyFrame::CheckFileOnDisk, DiskLook::Contents); };
    m_fileWatch = std::make_unique<FileWatch>(this, std::move(watchOwner));
    m_mainPanel->SetSizer(m_frameSizer);
    m_frameSizer->Fit(this);
    // Room for the menus, one row of a page and the status line.
    SetMinClientSize(frameLayout::SmallestClientSize(m_layoutScale));

    SetClientSize(m_layoutScale(frameLayout::CLIENT_WIDTH), m_layoutScale(frameLayout::FIRST_CLIENT_HEIGHT));
    Centre(wxBOTH);
    m_fit = std::make_unique<FrameFit>(this, m_mainPanel, m_frameSizer, m_bookSplitter, m_layoutScale);
    AcceptDroppedDocuments();
}

MyFrame *CreateMainFrame()
{
    return new MyFrame(FRAME_TITLE, wxPoint(100, 100), wxSize(10, 10), wxDEFAULT_FRAME_STYLE);
}

MyFrame::~MyFrame()
{
    // The status line outlives the frame's members, which name its paths.
    if (auto *statusLine = static_cast<StatusLine *>(GetStatusBar()))
        statusLine->SetPathsNamed(nullptr);
    // Before the window tree goes, so that it goes quietly.
    m_pageBook.reset();
    delete m_pageIcons;
    m_pageIcons = nullptr;
}

namespace
{
// The desktop's usual keys, beside the menus' own Alt keys. They are keys
// of the menu items, as the Alt keys are, and not a table of the frame: the
// toolkit looks a frame's table up only for a key that reaches a focused
// window, and a window without a document has none.
void AddDesktopKeys(wxMenu *fileMenu)
{
    const wxAcceleratorEntry keys[] = {
        {wxACCEL_CTRL, 'O', CMD_OPEN_FILE},
        {wxACCEL_CTRL, 'S', CMD_SAVE},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'S', CMD_SAVE_AS},
        {wxACCEL_CTRL, 'Q', wxID_EXIT},
    };
    for (const wxAcceleratorEntry &key : keys)
        fileMenu->FindItem(key.GetCommand())->AddExtraAccel(key);
}
} // namespace

wxMenuBar *CreateMainMenuBar()
{
    wxMenu *fileMenu = new wxMenu;
    fileMenu->Append(CMD_OPEN_FILE, "&Open File\tAlt-O");
    fileMenu->Append(CMD_SAVE, "&Save\tAlt-S");
    fileMenu->Append(CMD_SAVE_AS, "Save &As\tAlt-A");
    fileMenu->AppendSeparator();
    fileMenu->Append(wxID_EXIT, "E&xit\tAlt-X", "Quits the application");
    AddDesktopKeys(fileMenu);

    wxMenu *editMenu = new wxMenu;
    AddUndoItems(editMenu);
    editMenu->Append(CMD_FIND, "&Find Parameter...\tCtrl+F");
    editMenu->Append(CMD_SHOW_EDITED, "Show Edited Parameters\tCtrl+Shift+E");
    editMenu->AppendSeparator();
    editMenu->Append(CMD_REVERT_ALL, "Revert All Edits");

    wxMenu *executeMenu = new wxMenu;
    executeMenu->Append(CMD_SELECT_EXECUTABLE, "Select &Executable\tAlt-E");
    executeMenu->Append(CMD_RUN, "&Run\tAlt-R");
    // Shift+F5: a key no text field takes for itself.
    executeMenu->Append(CMD_STOP, "Stop\tShift+F5");
    executeMenu->AppendSeparator();
    executeMenu->AppendCheckItem(CMD_SHOW_RUNS, "Show Runs");

    wxMenu *helpMenu = new wxMenu;
    helpMenu->Append(CMD_ABOUT, "A&bout\tAlt-B");

    wxMenuBar *menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, "&File");
    // Only File takes a mnemonic: a title's mnemonic goes before the items'
    // Alt keys, and Edit's would take Alt+E from Select Executable.
    menuBar->Append(editMenu, "Edit");
    menuBar->Append(executeMenu, "Execute");
    menuBar->Append(helpMenu, "Help");
    return menuBar;
}

// The status line knows the paths its texts name, so that it can shorten
// them rather than cut off the reason that follows.
wxStatusBar *MyFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString &name)
{
    StatusLine *statusLine = new StatusLine(this, id, style, name);
    statusLine->SetFieldsCount(number);
    statusLine->SetPathsNamed(
        [this] {
            return std::vector<wxString>{DisplayedFileName(ParametersPath()),
                                         DisplayedFileName(m_executablePath)};
        });
    return statusLine;
}

// Menu help goes to the status bar directly, so it is shown, not announced.
void MyFrame::SetStatusText(const wxString &text, int number)
{
    auto *statusLine = static_cast<StatusLine *>(GetStatusBar());
    if (number == 0 && statusLine)
        statusLine->ShowOutcome(text);
    else
        wxFrame::SetStatusText(text, number);
}

void MyFrame::CreatePageIcons()
{
    m_pageIcons = new wxImageList(32, 32, true, 1);
    const wxArtID icons[] = {wxART_INFORMATION, wxART_QUESTION, wxART_WARNING, wxART_ERROR};
    for (const wxArtID &icon : icons)
        m_pageIcons->Add(wxArtProvider::GetIcon(icon, wxART_OTHER, wxSize(32, 32)));
}

void MyFrame::CreatePageBook()
{
    m_bookSplitter = new wxSplitterWindow(m_mainPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxSP_3D | wxSP_LIVE_UPDATE);
    PageBook::Owner owner;
    owner.treeChanged = [this] { m_finder->ShownTreeChanged(); };
    owner.editsChanged = [this] { m_finder->EditsChanged(); };
    owner.mayRevert = [this](size_t count) { return m_questions->MayRevertEdits(count); };
    owner.goToField = [this](const ParameterPlace &place) { m_finder->GoToPlace(place); };
    owner.showStatus = [this](const wxString &text) { SetStatusText(text, 0); };
    m_pageBook = std::make_unique<PageBook>(this, m_bookSplitter, m_pageIcons, m_layoutScale, std::move(owner));
    m_frameSizer->Insert(0, m_bookSplitter, 5, wxEXPAND | wxALL, frameLayout::BOOK_BORDER);
    m_frameSizer->Layout();
}

void MyFrame::CreateFinder()
{
    Finder::Owner owner;
    owner.indexShownTree = [this]
    { return IndexParameters(ListParameters(m_pageBook->Tree()), m_pageBook->Encoding()); };
    owner.editedParameters = [this] { return m_pageBook->EditedParameters(); };
    owner.typedTexts = [this] { return m_pageBook->TypedValues(); };
    owner.fieldAt = [this](const ParameterPlace &place) { return m_pageBook->FieldAt(place); };
    owner.book = [this] { return CurrentBook(); };
    owner.makeRoomForBookSide = [this] { m_fit->MakeRoomForBookSide(); };
    owner.focusShownPageFirstField = [this] { m_pageBook->FocusShownPageFirstField(); };
    owner.showStatus = [this](const wxString &text) { SetStatusText(text, 0); };
    m_finder = std::make_unique<Finder>(this, m_mainPanel, m_frameSizer, std::move(owner));
}

FindBar *MyFrame::CurrentFindBar()
{
    return m_finder->Bar();
}

void MyFrame::GoToLine(int line)
{
    m_finder->GoToLine(line);
}

// Opening a document: new tabs, the first page shown with the keyboard in
// its first field, and the frame sized for the tallest page and centred.
void MyFrame::BuildPages()
{
    // The status line draws itself at once; set before the pages change, it
    // cannot draw the book in the middle of the change.
    SetStatusText(LoadStatusText(), 0);
    m_pageBook->Open(Document(), m_openDocument.Encoding());
    m_fit->FitToPage(frameLayout::TallestPageBottom(Document(), m_layoutScale));
}

wxNotebook *MyFrame::CurrentBook()
{
    return m_pageBook ? m_pageBook->Book() : nullptr;
}

// Ctrl+PgUp and Ctrl+PgDn switch tabs from anywhere in the window. They are
// taken before the focused window sees them: a page's scrolled window would
// scroll sideways with them instead.
void MyFrame::onCharHook(wxKeyEvent &event)
{
    const int key = event.GetKeyCode();
    const bool pageKey =
        key == WXK_PAGEUP || key == WXK_PAGEDOWN || key == WXK_NUMPAD_PAGEUP || key == WXK_NUMPAD_PAGEDOWN;
    if (pageKey && event.GetModifiers() == wxMOD_CONTROL && CurrentBook()->GetPageCount() > 0)
    {
        CurrentBook()->AdvanceSelection(key == WXK_PAGEDOWN || key == WXK_NUMPAD_PAGEDOWN);
        return;
    }
    if (!m_finder->HandleKey(event))
        event.Skip();
}

void MyFrame::onExit(wxCommandEvent &)
{
    Close(false);
}

void MyFrame::onAbout(wxCommandEvent &)
{
    const wxString message = wxString::Format("QUORVEX Settings \nVersion %s on %s", QUORVEX_VERSION,
                                              wxGetLibraryVersionInfo().GetVersionString());
    wxMessageBox(message, "About QUORVEX Settings", wxOK | wxICON_INFORMATION, this);
}

void MyFrame::onIdle(wxIdleEvent &)
{
    wxNotebook *book = CurrentBook();
    const IdleSeen now{book, book ? static_cast<int>(book->GetPageCount()) : 0, book ? book->GetSelection() : -1};
    if (now.book == m_idleSeen.book && now.pageCount == m_idleSeen.pageCount &&
        now.selection == m_idleSeen.selection)
        return;
    m_idleSeen = now;
    SetTitle(FRAME_TITLE);
}

// The table stays as written: one entry per line.
// clang-format off
wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_MENU(CMD_OPEN_FILE, MyFrame::onOpenFile)
    EVT_MENU(CMD_SAVE, MyFrame::onSave)
    EVT_MENU(CMD_SAVE_AS, MyFrame::onSaveAs)
    EVT_MENU(wxID_EXIT, MyFrame::onExit)
    EVT_MENU(CMD_SELECT_EXECUTABLE, MyFrame::onSelectExecutable)
    EVT_MENU(CMD_RUN, MyFrame::onRun)
    EVT_MENU(CMD_ABOUT, MyFrame::onAbout)
    EVT_CHAR_HOOK(MyFrame::onCharHook)
    EVT_IDLE(MyFrame::onIdle)
    EVT_CLOSE(MyFrame::onClose)
    EVT_ACTIVATE(MyFrame::onActivate)
wxEND_EVENT_TABLE()
