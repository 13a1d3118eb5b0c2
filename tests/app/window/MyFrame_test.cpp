// The main window's shell: construction, menus, status line, page book,
// Exit, About and the idle handler.
#include "guiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/scrolwin.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace guitest;

namespace
{

struct MenuItemCase
{
    int menu;
    size_t position;
    int id;
    const char *label;
    int flags; // the accelerator's modifiers; 0 for an item without one
    int key;
    const char *help;
};

const MenuItemCase MENU_ITEMS[] = {
    {0, 0, CMD_OPEN_FILE, "&Open File\tAlt-O", wxACCEL_ALT, 'O', ""},
    {0, 1, CMD_SAVE, "&Save\tAlt-S", wxACCEL_ALT, 'S', ""},
    {0, 2, CMD_SAVE_AS, "Save &As\tAlt-A", wxACCEL_ALT, 'A', ""},
    {0, 4, wxID_EXIT, "E&xit\tAlt-X", wxACCEL_ALT, 'X', "Quits the application"},
    {1, 0, CMD_UNDO, "&Undo\tCtrl+Z", wxACCEL_CTRL, 'Z', ""},
    {1, 1, CMD_REDO, "&Redo\tCtrl+Shift+Z", wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', ""},
    {1, 3, CMD_FIND, "&Find Parameter...\tCtrl+F", wxACCEL_CTRL, 'F', ""},
    {1, 4, CMD_SHOW_EDITED, "Show Edited Parameters\tCtrl+Shift+E", wxACCEL_CTRL | wxACCEL_SHIFT, 'E', ""},
    {1, 6, CMD_REVERT_ALL, "Revert All Edits", 0, 0, ""},
    {2, 0, CMD_SELECT_EXECUTABLE, "Select &Executable\tAlt-E", wxACCEL_ALT, 'E', ""},
    {2, 1, CMD_RUN, "&Run\tAlt-R", wxACCEL_ALT, 'R', ""},
    {3, 0, CMD_ABOUT, "A&bout\tAlt-B", wxACCEL_ALT, 'B', ""},
};

TEST(FrameShell, MenusHaveTheirLabelsAcceleratorsAndHelp)
{
    FramePtr frame = newFrame();
    wxMenuBar *bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "Edit");
    EXPECT_EQ(bar->GetMenuLabel(2), "Execute");
    EXPECT_EQ(bar->GetMenuLabel(3), "Help");
    EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 5u);
    EXPECT_TRUE(bar->GetMenu(0)->FindItemByPosition(3)->IsSeparator());
    EXPECT_EQ(bar->GetMenu(1)->GetMenuItemCount(), 7u);
    EXPECT_TRUE(bar->GetMenu(1)->FindItemByPosition(2)->IsSeparator());
    EXPECT_TRUE(bar->GetMenu(1)->FindItemByPosition(5)->IsSeparator());
    EXPECT_EQ(bar->GetMenu(2)->GetMenuItemCount(), 5u);
    EXPECT_EQ(bar->GetMenu(3)->GetMenuItemCount(), 1u);

    for (const MenuItemCase &item : MENU_ITEMS)
    {
        SCOPED_TRACE(item.label);
        wxMenuItem *menuItem = bar->GetMenu(item.menu)->FindItemByPosition(item.position);
        EXPECT_EQ(menuItem->GetId(), item.id);
        EXPECT_EQ(menuItem->GetItemLabel(), item.label);
        EXPECT_EQ(menuItem->GetKind(), wxITEM_NORMAL);
        EXPECT_EQ(menuItem->GetHelp(), item.help);
        std::unique_ptr<wxAcceleratorEntry> accelerator(menuItem->GetAccel());
        if (item.flags == 0)
        {
            EXPECT_EQ(accelerator, nullptr);
            continue;
        }
        ASSERT_NE(accelerator, nullptr);
        EXPECT_EQ(accelerator->GetFlags(), item.flags);
        EXPECT_EQ(accelerator->GetKeyCode(), item.key);
    }

    // The runs: Stop on a key that text fields leave alone, and the pane's
    // check item.
    wxMenu *execute = bar->GetMenu(2);
    wxMenuItem *stop = execute->FindItemByPosition(2);
    EXPECT_EQ(stop->GetId(), CMD_STOP);
    EXPECT_EQ(stop->GetItemLabel(), "Stop\tShift+F5");
    std::unique_ptr<wxAcceleratorEntry> stopKey(stop->GetAccel());
    ASSERT_NE(stopKey, nullptr);
    EXPECT_EQ(stopKey->GetFlags(), wxACCEL_SHIFT);
    EXPECT_EQ(stopKey->GetKeyCode(), WXK_F5);
    EXPECT_TRUE(execute->FindItemByPosition(3)->IsSeparator());
    wxMenuItem *showRuns = execute->FindItemByPosition(4);
    EXPECT_EQ(showRuns->GetId(), CMD_SHOW_RUNS);
    EXPECT_EQ(showRuns->GetItemLabel(), "Show Runs");
    EXPECT_EQ(showRuns->GetKind(), wxITEM_CHECK);
}

// The book's parent is the splitter it shares with the runs pane.
std::string placeOf(wxWindow *book)
{
    const wxRect rect = book->GetParent()->GetRect();
    const wxSize panel = book->GetParent()->GetParent()->GetClientSize();
    return wxString::Format("splitter %dx%d at (%d, %d) in a panel of %dx%d", rect.width, rect.height, rect.x,
                            rect.y, panel.x, panel.y)
        .utf8_string();
}

// Handles events until the book has settled where the user sees it, for a
// few seconds at most: alone in its splitter, which fills the panel.
bool bookFillsThePanel(MyFrame &frame)
{
    wxNotebook *book = frame.CurrentBook();
    wxWindow *splitter = book->GetParent();
    for (int round = 0; round < 300; ++round)
    {
        const wxSize panel = splitter->GetParent()->GetClientSize();
        if (splitter->GetRect() == wxRect(4, 4, panel.x - 8, panel.y - 8) && panel == frame.GetClientSize() &&
            book->GetRect() == wxRect(splitter->GetClientSize()))
            return true;
        wxYield();
        wxMilliSleep(10);
    }
    return false;
}

TEST(FrameShell, ConstructionLeavesAnEmptyBookInAPanelAndTheFirstStatusText)
{
    FramePtr frame = newFrame();
    EXPECT_EQ(frame->GetTitle(), "QUORVEX Settings");
    EXPECT_EQ(frame->GetName(), "frame");

    wxStatusBar *status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 1);
    EXPECT_EQ(status->GetName(), "status_line");
    EXPECT_EQ(status->GetStatusText(0), "No parameters XML file loaded yet!");

    // The panel is the frame's one child besides the bars, and holds the book
    // in the splitter it shares with the runs pane.
    wxNotebook *book = frame->CurrentBook();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->GetId(), WIN_TAB_BOOK);
    EXPECT_EQ(book->GetName(), "notebook");
    EXPECT_EQ(book->GetPageCount(), 0u);
    EXPECT_EQ(book->GetSelection(), wxNOT_FOUND);
    wxWindow *panel = book->GetParent()->GetParent();
    EXPECT_EQ(panel->GetParent(), frame.get());
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_TRUE(panel->HasFlag(wxTAB_TRAVERSAL | wxNO_BORDER | wxCLIP_CHILDREN));

    // The book fills the panel but for a margin of 4 on every side, also
    // after the window was resized.
    EXPECT_TRUE(bookFillsThePanel(*frame)) << placeOf(book);

    wxImageList *icons = book->GetImageList();
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->GetImageCount(), 4);
    EXPECT_EQ(icons->GetSize(), wxSize(32, 32));

    EXPECT_EQ(frame->GetClientSize(), wxSize(480, 200));

    frame->SetClientSize(640, 420);
    EXPECT_TRUE(bookFillsThePanel(*frame)) << placeOf(book);
}

TEST(FrameShell, StartWithoutArgumentReportsNoDocumentAndCentresTheFrame)
{
    FramePtr frame = newFrame();
    const wxSize minimum = frame->GetMinSize();
    frame->LoadFromPath(wxString());

    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "ERROR: No XML file loaded!");
    EXPECT_EQ(frame->GetClientSize(), wxSize(480, 150));
    EXPECT_EQ(frame->CurrentBook()->GetPageCount(), 0u);
    EXPECT_EQ(frame->CurrentBook()->GetSelection(), wxNOT_FOUND);
    EXPECT_TRUE(frame->Document().isNull());
    EXPECT_EQ(frame->GetMinSize(), minimum);

    const wxRect screen = wxDisplay(frame.get()).GetClientArea();
    const wxRect window = frame->GetRect();
    EXPECT_NEAR(window.x + window.width / 2, screen.x + screen.width / 2, 1);
    EXPECT_NEAR(window.y + window.height / 2, screen.y + screen.height / 2, 1);
}

// The file commands' Ctrl keys work in every state of the window, also

// The text in the book's place while there is no page: a window of the
// book's splitter beside the book and the runs pane.
wxStaticText *emptyHintOf(MyFrame &frame)
{
    for (wxWindow *child : frame.CurrentBook()->GetParent()->GetChildren())
        if (auto *hint = dynamic_cast<wxStaticText *>(child))
            return hint;
    return nullptr;
}

// Without a page the book's place says how to open a document, and the
// status keeps its error; the book itself stays empty, since a save pairs
// pages with page elements by position. A loaded document replaces the hint;
// a failed load over one keeps its pages.
TEST(FrameShell, WithoutPagesTheBooksPlaceSaysHowToOpenADocument)
{
    scratch::Folder folder;
    const wxString document = wxString::FromUTF8(writeDocument(folder, "parameters.xml", documentOf({{2}})));
    const wxString missing = wxString::FromUTF8(folder / "missing.xml");
    const struct
    {
        const char *state;
        std::vector<wxString> loads;
        bool hint;
        size_t pages;
    } states[] = {
        {"started without a document", {wxString()}, true, 0},
        {"a failed load at start-up", {missing}, true, 0},
        {"a document loaded", {document}, false, 1},
        {"a document opened after a start without one", {wxString(), document}, false, 1},
        {"a failed load over a document", {document, missing}, false, 1},
    };
    for (const auto &state : states)
    {
        SCOPED_TRACE(state.state);
        FramePtr frame = newFrame();
        for (const wxString &path : state.loads)
            frame->LoadFromPath(path);
        wxStaticText *hint = emptyHintOf(*frame);
        ASSERT_NE(hint, nullptr);
        auto *splitter = static_cast<wxSplitterWindow *>(frame->CurrentBook()->GetParent());
        EXPECT_EQ(hint->GetLabel(),
                  text("Open a parameters file with File \xE2\x80\xBA Open File (Ctrl+O), or drop one here."));
        EXPECT_EQ(hint->IsShown(), state.hint);
        EXPECT_EQ(frame->CurrentBook()->IsShown(), !state.hint);
        EXPECT_EQ(splitter->GetWindow1(), state.hint ? static_cast<wxWindow *>(hint) : frame->CurrentBook());
        EXPECT_EQ(frame->CurrentBook()->GetPageCount(), state.pages);
        if (state.hint)
        {
            EXPECT_TRUE(statusText(*frame).StartsWith("ERROR: No XML file loaded!")) << statusText(*frame);
        }

        // The runs pane goes below whatever the book's place shows.
        sendMenuCommand(*frame, CMD_SHOW_RUNS);
        EXPECT_TRUE(splitter->IsSplit());
        EXPECT_EQ(splitter->GetWindow1(), state.hint ? static_cast<wxWindow *>(hint) : frame->CurrentBook());
    }
}

// A frame as the program starts it without a document.
FramePtr frameStartedWithoutDocument()
{
    FramePtr frame = newFrame();
    frame->LoadFromPath(wxString());
    return frame;
}

// The Ctrl keys give the file commands with and without a document, also
// when nothing in it has the focus, as after a start without a document.
TEST(FrameShell, CtrlKeysGiveTheFileCommandsWithAndWithoutADocument)
{
    scratch::Folder folder;
    const struct
    {
        const char *name;
        std::function<FramePtr()> frame;
    } states[] = {
        {"started without a document", frameStartedWithoutDocument},
        {"after a failed load",
         [&folder]
         {
             FramePtr frame = newFrame();
             frame->LoadFromPath(wxString::FromUTF8(folder / "missing.xml"));
             return frame;
         }},
        {"with a document, a field focused",
         [&folder]
         {
             FramePtr frame = frameWithDocument(folder, documentOf({{2}}));
             childAt(page(*frame, 0), 1)->SetFocus();
             return frame;
         }},
    };
    const struct
    {
        const char *name;
        guint keyval, modifiers;
        int command;
    } keys[] = {
        {"Ctrl+O", GDK_KEY_o, GDK_CONTROL_MASK, CMD_OPEN_FILE},
        {"Ctrl+S", GDK_KEY_s, GDK_CONTROL_MASK, CMD_SAVE},
        {"Ctrl+Shift+S", GDK_KEY_S, GDK_CONTROL_MASK | GDK_SHIFT_MASK, CMD_SAVE_AS},
        {"Ctrl+Q", GDK_KEY_q, GDK_CONTROL_MASK, wxID_EXIT},
        {"Ctrl+A stays the text's own", GDK_KEY_a, GDK_CONTROL_MASK, 0},
        {"Shift+S types a letter", GDK_KEY_S, GDK_SHIFT_MASK, 0},
    };
    for (const auto &state : states)
    {
        SCOPED_TRACE(state.name);
        FramePtr frame = state.frame();
        std::vector<int> commands;
        // Recorded and not carried out: what each command does is tested elsewhere.
        frame->Bind(wxEVT_MENU, [&commands](wxCommandEvent &event) { commands.push_back(event.GetId()); });
        for (const auto &key : keys)
        {
            SCOPED_TRACE(key.name);
            commands.clear();
            pressKey(*frame, key.keyval, key.modifiers);
            EXPECT_EQ(commands, key.command ? std::vector<int>{key.command} : std::vector<int>());
        }
    }
}

// The menus' Alt keys, as the desktop sets them up unless the user chose
// otherwise: GTK's default key theme, mnemonics and accelerators both on.
// GTK gives a mnemonic of the window (a menu title's, a button's) the key
// before any accelerator, so a title that took one of these letters would
// open its menu instead of starting the command.
class AltKeys : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_object_get(gtk_settings_get_default(), "gtk-key-theme-name", &m_keyTheme, nullptr);
        g_object_set(gtk_settings_get_default(), "gtk-key-theme-name", "Default", "gtk-enable-mnemonics",
                     TRUE, "gtk-enable-accels", TRUE, nullptr);
    }
    void TearDown() override
    {
        g_object_set(gtk_settings_get_default(), "gtk-key-theme-name", m_keyTheme, nullptr);
        g_free(m_keyTheme);
    }

    struct AltKey
    {
        guint keyval;
        int command;
    };
    static constexpr AltKey KEYS[] = {
        {GDK_KEY_o, CMD_OPEN_FILE}, {GDK_KEY_s, CMD_SAVE}, {GDK_KEY_a, CMD_SAVE_AS},
        {GDK_KEY_x, wxID_EXIT},     {GDK_KEY_e, CMD_SELECT_EXECUTABLE}, {GDK_KEY_r, CMD_RUN},
        {GDK_KEY_b, CMD_ABOUT},
    };

  private:
    gchar *m_keyTheme = nullptr;
};

// Every GTK widget inside `widget`, the toolkit's own parts of them too.
void collectWidgets(GtkWidget *widget, std::vector<GtkWidget *> &widgets)
{
    widgets.push_back(widget);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget *child, gpointer data)
            { collectWidgets(child, *static_cast<std::vector<GtkWidget *> *>(data)); },
            &widgets);
}

GtkMenuShell *menuBarOf(MyFrame &frame)
{
    std::vector<GtkWidget *> widgets;
    collectWidgets(frame.GetHandle(), widgets);
    for (GtkWidget *widget : widgets)
        if (GTK_IS_MENU_BAR(widget))
            return GTK_MENU_SHELL(widget);
    return nullptr;
}

// A mnemonic works only in a window on screen.
bool waitUntilMapped(GtkWidget *widget)
{
    for (int round = 0; round < 300 && !gtk_widget_get_mapped(widget); ++round)
    {
        wxYield();
        wxMilliSleep(10);
    }
    return gtk_widget_get_mapped(widget);
}

// A frame with a document, the find bar and the runs pane open: every part
// of the window whose labels could hold a mnemonic is there.
FramePtr frameWithEveryPart(const scratch::Folder &folder)
{
    FramePtr frame = frameWithDocument(folder, documentOf({{2}}));
    sendMenuCommand(*frame, CMD_SHOW_RUNS);
    sendMenuCommand(*frame, CMD_FIND);
    return frame;
}

TEST_F(AltKeys, EachStartsItsCommandWithoutOpeningAMenu)
{
    scratch::Folder folder;
    const struct
    {
        const char *name;
        std::function<FramePtr()> frame;
    } states[] = {
        {"started without a document", frameStartedWithoutDocument},
        {"with a document, a field focused",
         [&folder]
         {
             FramePtr frame = frameWithDocument(folder, documentOf({{2}}));
             childAt(page(*frame, 0), 1)->SetFocus();
             return frame;
         }},
        {"with the find bar and the runs pane open", [&folder] { return frameWithEveryPart(folder); }},
    };
    for (const auto &state : states)
    {
        SCOPED_TRACE(state.name);
        FramePtr frame = state.frame();
        GtkMenuShell *menuBar = menuBarOf(*frame);
        ASSERT_NE(menuBar, nullptr);
        ASSERT_TRUE(waitUntilMapped(GTK_WIDGET(menuBar)));
        std::vector<int> commands;
        // Recorded and not carried out: what each command does is tested elsewhere.
        frame->Bind(wxEVT_MENU, [&commands](wxCommandEvent &event) { commands.push_back(event.GetId()); });
        for (const AltKey &key : KEYS)
        {
            SCOPED_TRACE(std::string("Alt+") + gdk_keyval_name(key.keyval));
            commands.clear();
            pressKey(*frame, key.keyval, GDK_MOD1_MASK);
            EXPECT_EQ(commands, std::vector<int>{key.command});
            GtkWidget *opened = gtk_menu_shell_get_selected_item(menuBar);
            EXPECT_EQ(opened, nullptr) << "the key opened the menu "
                                       << gtk_menu_item_get_label(GTK_MENU_ITEM(opened));
            if (opened)
                gtk_menu_shell_cancel(menuBar);
        }
    }
}

// No title of the menu bar, no button or other label of the window takes
// one of the menus' Alt keys for its mnemonic. The menus' own items may:
// theirs work only while their menu is open.
TEST_F(AltKeys, NoMnemonicOfTheWindowTakesOne)
{
    scratch::Folder folder;
    FramePtr frame = frameWithEveryPart(folder);
    std::vector<GtkWidget *> widgets;
    collectWidgets(frame->GetHandle(), widgets);
    std::vector<std::string> mnemonics, taken;
    for (GtkWidget *widget : widgets)
    {
        if (!GTK_IS_LABEL(widget))
            continue;
        const guint mnemonic = gtk_label_get_mnemonic_keyval(GTK_LABEL(widget));
        if (mnemonic == GDK_KEY_VoidSymbol)
            continue;
        const std::string seen = std::string(gdk_keyval_name(mnemonic)) + " of \"" +
                                 gtk_label_get_label(GTK_LABEL(widget)) + "\"";
        mnemonics.push_back(seen);
        for (const AltKey &key : KEYS)
            if (mnemonic == key.keyval)
                taken.push_back(seen);
    }
    EXPECT_EQ(taken, std::vector<std::string>{});
    // The walk reached the menu bar's titles: File's mnemonic is among them.
    EXPECT_NE(std::find(mnemonics.begin(), mnemonics.end(), "f of \"_File\""), mnemonics.end());
}

// With the focus in a field of a tall page, whose scrolled window has keys
// of its own for them, Ctrl+PgDn and Ctrl+PgUp still switch tabs, round.
TEST(FrameShell, CtrlPageKeysSwitchTabsFromAFieldOfATallPage)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{500}, {1}, {1}}));
    wxWindow *content = page(*frame, 0);
    childAt(content, 1)->SetFocus();
    const wxPoint viewStart = dynamic_cast<wxScrolledWindow *>(content)->GetViewStart();

    pressKey(*frame, GDK_KEY_Page_Down, GDK_CONTROL_MASK);
    EXPECT_EQ(frame->CurrentBook()->GetSelection(), 1);
    EXPECT_EQ(dynamic_cast<wxScrolledWindow *>(content)->GetViewStart(), viewStart);
    pressKey(*frame, GDK_KEY_Page_Up, GDK_CONTROL_MASK);
    EXPECT_EQ(frame->CurrentBook()->GetSelection(), 0);
    pressKey(*frame, GDK_KEY_Page_Up, GDK_CONTROL_MASK);
    EXPECT_EQ(frame->CurrentBook()->GetSelection(), 2);
}

// The window never gets smaller than its menus, one row of a page and the
// status line need.
TEST(FrameShell, TheWindowKeepsRoomForTheMenusOneRowAndTheStatusLine)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{1}}));
    frame->SetSize(10, 10, 200, 120);
    wxWindow *row = page(*frame, 0);
    for (int round = 0; round < 50; ++round)
    {
        wxYield();
        wxMilliSleep(10);
    }
    const wxSize client = frame->GetClientSize();
    EXPECT_GE(client.x, 398);
    EXPECT_GE(client.y, 120);
    EXPECT_GE(client.x, frame->GetMenuBar()->GetBestSize().x);
    EXPECT_TRUE(wxRect(wxPoint(0, 0), row->GetParent()->GetClientSize())
                    .Contains(wxRect(childAt(row, 2)->GetPosition(), childAt(row, 2)->GetSize())))
        << "the units of the row lie outside its page: " << childAt(row, 2)->GetPosition().x << ","
        << childAt(row, 2)->GetPosition().y << " in " << row->GetParent()->GetClientSize().x << "x"
        << row->GetParent()->GetClientSize().y;
}

TEST(FrameShell, ExitClosesTheFrameWithoutAsking)
{
    MyFrame *frame = newFrame().release();
    sendMenuCommand(*frame, wxID_EXIT);
    // The default close handler destroys the frame at the next idle time.
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
}

// Answers an About box and keeps what it showed.
class AboutBoxSeen : public wxExpectModalBase<wxMessageDialog>
{
  public:
    AboutBoxSeen(wxString &message, wxString &caption, long &style)
        : m_message(message), m_caption(caption), m_style(style)
    {
    }

  protected:
    int OnInvoked(wxMessageDialog *dialog) const override
    {
        m_message = dialog->GetMessage();
        m_caption = dialog->GetCaption();
        m_style = dialog->GetMessageDialogStyle();
        return wxID_OK;
    }

  private:
    wxString &m_message;
    wxString &m_caption;
    long &m_style;
};

TEST(FrameShell, AboutShowsNameVersionAndToolkit)
{
    FramePtr frame = newFrame();
    wxString message, caption;
    long style = 0;
    wxTEST_DIALOG(sendMenuCommand(*frame, CMD_ABOUT), AboutBoxSeen(message, caption, style));

    // The release named in CMakeLists.txt, which CHANGELOG.md and the metainfo must match.
    EXPECT_EQ(message, "QUORVEX Settings \nVersion " RELEASE_VERSION " on " +
                           wxGetLibraryVersionInfo().GetVersionString());
    EXPECT_TRUE(message.Contains(" on wxWidgets 3."));
    EXPECT_EQ(caption, "About QUORVEX Settings");
    EXPECT_EQ(style & (wxOK | wxICON_INFORMATION), wxOK | wxICON_INFORMATION);
    EXPECT_EQ(style & (wxCANCEL | wxYES_NO), 0);
}

TEST(FrameShell, IdleReappliesTheTitleAfterTheBookChanged)
{
    scratch::Folder folder;
    const std::string path = writeDocument(
        folder, "two.xml", "<System><First><G><param name='a' value='1'/></G></First><Second/></System>");
    FramePtr frame = newFrame();
    auto idle = [&frame]
    {
        wxIdleEvent event;
        frame->ProcessWindowEvent(event);
    };

    frame->SetTitle("changed");
    idle(); // the first idle event always applies the title
    EXPECT_EQ(frame->GetTitle(), "QUORVEX Settings");

    frame->SetTitle("changed");
    idle(); // nothing in the book changed
    EXPECT_EQ(frame->GetTitle(), "changed");

    frame->LoadFromPath(wxString::FromUTF8(path));
    idle(); // new page count
    EXPECT_EQ(frame->GetTitle(), "QUORVEX Settings");

    frame->SetTitle("changed");
    frame->CurrentBook()->SetSelection(1);
    idle(); // new selection
    EXPECT_EQ(frame->GetTitle(), "QUORVEX Settings");
}

} // namespace
