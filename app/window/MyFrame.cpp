// MyFrame, the shell: construction, menus, status line, the page book and the
// Exit, About and idle handlers.
#include "MyFrame.h"

#include "appIcon.h"
#include "fileNames.h"
#include "finder.h"
#include "frameLayout.h"
#include "layoutBoundary.h"
#include "parameterFields.h"
#include "statusLine.h"

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace
{
const char *const FRAME_TITLE = "QUORVEX Settings";

// The height the book's side of the splitter needs: one row of a page, and
// the smallest runs pane below it with its sash. The splitter's minimum
// holds for the book's side too. A pane first opening, which needs
// `firstPaneNeeds` for its entry, is to hold that in a third at most.
int BookSideNeeds(bool withRunsPane, int firstPaneNeeds, int sashSize, const frameLayout::Scale &scale)
{
    const int smallestBook = frameLayout::SmallestBook(scale);
    if (!withRunsPane)
        return smallestBook;
    const int smallestPane = scale(frameLayout::SMALLEST_RUNS_PANE);
    const int pane = std::max(smallestPane, firstPaneNeeds);
    return std::max({std::max(smallestBook, smallestPane) + pane, 3 * firstPaneNeeds}) + sashSize;
}

const wxString EMPTY_HINT =
    wxString::FromUTF8("Open a parameters file with File \xE2\x80\xBA Open File (Ctrl+O), or drop one here.");

// The dialog is made only where it is shown. GTK's chooser checks a name
// set in it a moment later; destroyed before that while the toolkit still
// holds it, as a dialog that is never shown may be, the check runs on the
// destroyed chooser and raises a critical for each call.
MyFrame::FileDialogAnswer ShowFileDialog(const MyFrame::FileDialogRequest &request)
{
    wxFileDialog dialog(request.parent, request.message, request.directory, request.filename,
                        request.wildcard, request.style);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return {dialog.GetPath(), dialog.GetFilterIndex()};
}

int ShowModalForAnswer(wxMessageDialog &question)
{
    return question.ShowModal();
}
} // namespace

MyFrame::MyFrame(const wxString &title, const wxPoint &pos, const wxSize &size, long style)
    : wxFrame(nullptr, wxID_ANY, title, pos, size, style), m_runsTimer(this, TIMER_RUNS),
      m_runFileDialog(ShowFileDialog), m_runQuestion(ShowModalForAnswer),
      m_diskSettled(this, TIMER_DISK_SETTLED), m_modalDialogs(this)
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
    Bind(EVT_FIELD_EDITED_CHANGED, &MyFrame::onFieldEditedChanged, this);
    CreateRunsPane();
    m_mainPanel->SetSizer(m_frameSizer);
    m_frameSizer->Fit(this);
    // Room for the menus, one row of a page and the status line.
    SetMinClientSize(frameLayout::SmallestClientSize(m_layoutScale));

    SetClientSize(m_layoutScale(frameLayout::CLIENT_WIDTH), m_layoutScale(frameLayout::FIRST_CLIENT_HEIGHT));
    Centre(wxBOTH);
    Bind(wxEVT_SIZE, &MyFrame::onSize, this);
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
    // Before the window tree goes, so that it goes quietly. Runs still going
    // go on; their watchers only collect them when they end.
    m_runsTimer.Stop();
    m_replacingPages = true;
    RemoveAllPages();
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
            return std::vector<wxString>{DisplayedFileName(m_parametersPath),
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

// The load at start-up is announced before the program is on the
// accessibility bus and its window on screen, so nobody hears it. The first
// time the window is activated, a screen reader attends to it: the status is
// said then, once.
void MyFrame::AnnounceStatusOnFirstActivation()
{
    if (m_statusAnnouncedOnScreen)
        return;
    m_statusAnnouncedOnScreen = true;
    if (auto *statusLine = static_cast<StatusLine *>(GetStatusBar()))
        statusLine->AnnounceAgain();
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
    m_tabBook = new wxNotebook(m_bookSplitter, WIN_TAB_BOOK, wxDefaultPosition, wxDefaultSize, 0);
    m_tabBook->SetImageList(m_pageIcons);
    // With many pages only some tabs fit; a right click on the tab row then
    // lists them all, by the menu label each page is given.
    gtk_notebook_popup_enable(GTK_NOTEBOOK(m_tabBook->GetHandle()));
    m_tabBook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &MyFrame::onPageChanged, this);
    m_bookSplitter->Initialize(m_tabBook);
    m_emptyHint = new wxStaticText(m_bookSplitter, wxID_ANY, EMPTY_HINT, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    // In the middle of the empty place, on more lines in a narrow window.
    gtk_label_set_yalign(GTK_LABEL(m_emptyHint->GetHandle()), 0.5f);
    gtk_label_set_line_wrap(GTK_LABEL(m_emptyHint->GetHandle()), TRUE);
    m_emptyHint->Hide();
    m_frameSizer->Insert(0, m_bookSplitter, 5, wxEXPAND | wxALL, frameLayout::BOOK_BORDER);
    m_frameSizer->Layout();
}

void MyFrame::CreateFinder()
{
    Finder::Owner owner;
    owner.indexShownTree = [this]
    { return IndexParameters(ListParameters(m_pagesDocument), m_documentEncoding); };
    owner.editedParameters = [this] { return EditedParameters(); };
    owner.typedTexts = [this] { return TypedValues(); };
    owner.fieldAt = [this](const ParameterPlace &place) { return FieldAt(place); };
    owner.book = [this] { return CurrentBook(); };
    owner.makeRoomForBookSide = [this] { MakeRoomForBookSide(); };
    owner.focusShownPageFirstField = [this] { FocusShownPageFirstField(); };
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

void MyFrame::ShowEmptyHint(bool show)
{
    wxWindow *shown = show ? m_emptyHint : static_cast<wxWindow *>(m_tabBook);
    wxWindow *replaced = m_bookSplitter->GetWindow1();
    if (replaced == shown)
        return;
    m_bookSplitter->ReplaceWindow(replaced, shown);
    replaced->Hide();
    shown->Show();
}

// Only when a document is opened: the frame takes the height of the tallest
// page, within the screen, and moves to the middle.
void MyFrame::FitToPage(int pageBottom)
{
    const int wanted = frameLayout::ClientHeightForPage(pageBottom, m_layoutScale);
    m_wantedClientHeight = 0; // this resize is none of the user's
    SetClientSize(m_layoutScale(frameLayout::CLIENT_WIDTH), ClientHeightFor(wanted));
    Centre(wxBOTH);
    m_wantedClientHeight = wanted;
    m_fittedClientHeight = GetClientSize().y;
    m_fittedDecorations = DecorationHeight();
}

// The wanted height, limited to what the screen's work area leaves below the
// title bar, menus and status line. Without a work area (a compositor that
// places windows itself) there is nothing to limit to.
int MyFrame::ClientHeightFor(int wanted)
{
    const int available = wxDisplay(this).GetClientArea().height - DecorationHeight();
    return available > 0 ? std::min(wanted, available) : wanted;
}

// Everything of the frame's height that is not client area: the window
// manager's frame, once it is known, the menu bar and the status line.
int MyFrame::DecorationHeight() const
{
    return std::max(GetSize().y - GetClientSize().y, 0);
}

// What opens beside the book (the runs pane, the find bar) takes its room
// from the book; the window keeps its size unless the book's side is then
// left less than it needs, and grows by what is missing, within the screen.
// `openingRunsPane`: the room is for the runs pane, not yet open;
// `firstPaneNeeds`: what it needs, when it opens for the first time.
void MyFrame::MakeRoomForBookSide(bool openingRunsPane, int firstPaneNeeds)
{
    // What the sizer holds beside the book takes its smallest height, however
    // little room the sizer could give it; the book's side keeps its border.
    int room = m_mainPanel->GetClientSize().y;
    for (wxSizerItem *item : m_frameSizer->GetChildren())
    {
        if (!item->IsShown())
            continue;
        const int withBorder = item->GetMinSizeWithBorder().y;
        room -= item->GetWindow() == m_bookSplitter ? withBorder - item->GetMinSize().y : withBorder;
    }
    const bool withRunsPane = openingRunsPane || m_bookSplitter->IsSplit();
    const int missing =
        BookSideNeeds(withRunsPane, firstPaneNeeds, m_bookSplitter->GetSashSize(), m_layoutScale) - room;
    if (missing <= 0)
        return;
    const wxSize client = GetClientSize();
    SetClientSize(client.x, ClientHeightFor(client.y + missing));
    KeepOnScreen();
    m_mainPanel->Layout();
}

// A window grown downwards moves up so that its bottom stays on the screen.
void MyFrame::KeepOnScreen()
{
    const wxRect area = wxDisplay(this).GetClientArea();
    const wxRect frame = GetRect();
    if (area.IsEmpty() || frame.GetBottom() <= area.GetBottom())
        return;
    Move(frame.x, std::max(area.y, area.GetBottom() + 1 - frame.height));
}

// A window manager tells the extents of its frame only after the window is
// mapped; the frame then grows by them and may reach below the screen's edge.
// Each time they change, the height the document asked for is limited again,
// until the user sizes the window: from then on its height is theirs.
void MyFrame::onSize(wxSizeEvent &event)
{
    event.Skip();
    const int decorations = DecorationHeight();
    if (m_wantedClientHeight == 0 || decorations == m_fittedDecorations)
        return;
    if (GetClientSize().y != m_fittedClientHeight)
    {
        m_wantedClientHeight = 0;
        return;
    }
    m_fittedDecorations = decorations;
    const int limited = ClientHeightFor(m_wantedClientHeight);
    if (limited == m_fittedClientHeight)
        return;
    SetClientSize(GetClientSize().x, limited);
    m_fittedClientHeight = GetClientSize().y;
    Centre(wxBOTH);
}

wxNotebook *MyFrame::CurrentBook()
{
    return m_tabBook;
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
    const int pageCount = book ? static_cast<int>(book->GetPageCount()) : 0;
    const int selection = book ? book->GetSelection() : -1;
    if (book == m_idleBook && pageCount == m_idlePageCount && selection == m_idleSelection)
        return;
    m_idleBook = book;
    m_idlePageCount = pageCount;
    m_idleSelection = selection;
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
    EVT_MENU(CMD_STOP, MyFrame::onStop)
    EVT_MENU(CMD_SHOW_RUNS, MyFrame::onShowRuns)
    EVT_TIMER(TIMER_RUNS, MyFrame::onRunsTimer)
    EVT_MENU(CMD_ABOUT, MyFrame::onAbout)
    EVT_MENU(CMD_REVERT_ALL, MyFrame::onRevertAll)
    EVT_CHAR_HOOK(MyFrame::onCharHook)
    EVT_IDLE(MyFrame::onIdle)
    EVT_CLOSE(MyFrame::onClose)
    EVT_FSWATCHER(wxID_ANY, MyFrame::onFileSystemEvent)
    EVT_TIMER(TIMER_DISK_SETTLED, MyFrame::onDiskSettled)
    EVT_ACTIVATE(MyFrame::onActivate)
wxEND_EVENT_TABLE()
