// The page book: the book and the hint in its place, a tab for each page
// element, a page built when it is first shown, and the pages kept across a
// reload of the same document.
#include "pageBook.h"

#include "commandIds.h"
#include "editHistory.h"
#include "layoutBoundary.h"
#include "pageBuilder.h"
#include "pageRows.h"
#include "parameterDocument.h"
#include "toolkitText.h"

#include <wx/control.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace frameLayout;

namespace
{
const wxString EMPTY_HINT =
    wxString::FromUTF8("Open a parameters file with File \xE2\x80\xBA Open File (Ctrl+O), or drop one here.");

// What a page's tab shows: its title, after "*" while it holds an edit.
wxString TabText(const wxString &title, bool edited)
{
    return LiteralLabel(edited ? "*" + title : title);
}

// An empty plain panel until the page is first shown: the cheapest window a
// tab can hold.
wxWindow *AddUnbuiltPage(wxNotebook *book, const ElementHandle &pageElement, DocumentEncoding encoding,
                         int maxTitleWidth)
{
    wxPanel *page =
        new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    const wxString title = TextFromBytes(pageElement.elementName(), encoding);
    book->AddPage(page, TabText(title, false), false, -1);
    // The tab holds more than a label, so the list of every page that a right
    // click on the tab row shows needs the title given on its own.
    gtk_notebook_set_menu_label_text(GTK_NOTEBOOK(book->GetHandle()), page->GetHandle(), title.utf8_str());
    ShortenLongTabTitle(book, book->GetPageCount() - 1, title, maxTitleWidth);
    return page;
}

// GTK works out a widget's style when the widget is realized, and with it
// the style of each sibling before it that an insertion left stale: adding
// a tab to a realized book paid for every tab before it, and so did taking
// one out. While it holds a tab list, GTK also names every page again on
// each change, even with the list gone, unless the tab row is hidden. Off
// the screen, without the list and the row, the book works each style out
// once, when it comes back, and the list is made once. (With the row hidden
// GTK's accessibility code also leaves alone the tabs of removed pages,
// which it would ask for after they left the book.)
class BookOffScreen
{
  public:
    explicit BookOffScreen(wxNotebook *book)
        : m_widget(book->GetHandle()), m_realized(gtk_widget_get_realized(m_widget)),
          m_visible(gtk_widget_get_visible(m_widget))
    {
        gtk_notebook_set_show_tabs(GTK_NOTEBOOK(m_widget), FALSE);
        gtk_notebook_popup_disable(GTK_NOTEBOOK(m_widget));
        if (m_realized)
        {
            // Hidden first, so that nothing maps it again meanwhile.
            gtk_widget_hide(m_widget);
            gtk_widget_unrealize(m_widget);
        }
    }

    ~BookOffScreen()
    {
        gtk_notebook_popup_enable(GTK_NOTEBOOK(m_widget));
        gtk_notebook_set_show_tabs(GTK_NOTEBOOK(m_widget), TRUE);
        if (m_visible)
            gtk_widget_show(m_widget);
    }

    BookOffScreen(const BookOffScreen &) = delete;
    BookOffScreen &operator=(const BookOffScreen &) = delete;

  private:
    GtkWidget *m_widget;
    bool m_realized;
    bool m_visible;
};

// What the user was looking at on a page that is built again: where it was
// scrolled to, and which of its windows had the focus.
struct PageView
{
    wxPoint viewStart;
    int focused = -1; // the focused window's place among the content's children
};

PageView ViewOf(wxWindow *content)
{
    PageView view;
    view.viewStart = static_cast<wxScrolledWindow *>(content)->GetViewStart();
    wxWindow *focus = wxWindow::FindFocus();
    int index = 0;
    for (wxWindow *child : content->GetChildren())
    {
        if (focus && (child == focus || child->IsDescendant(focus)))
            view.focused = index;
        ++index;
    }
    return view;
}

void RestoreView(wxWindow *content, const PageView &view)
{
    static_cast<wxScrolledWindow *>(content)->Scroll(view.viewStart);
    const wxWindowList &children = content->GetChildren();
    if (view.focused >= 0 && static_cast<size_t>(view.focused) < children.size())
        children[view.focused]->SetFocus();
}

// After an open the keys go to the first field of the shown page.
void FocusFirstField(wxWindow *content)
{
    for (wxWindow *child : content->GetChildren())
        if (FieldOf(child))
        {
            child->SetFocus();
            return;
        }
}

// What the user typed or picked on a built page, window by window in the
// content's order; a page built again from rows of the same names gets each
// back at the same place.
std::vector<FieldEdit> EditsOn(wxWindow *content)
{
    std::vector<FieldEdit> edits;
    for (wxWindow *child : content->GetChildren())
    {
        const ParameterField *field = FieldOf(child);
        edits.push_back(field ? field->Edit() : FieldEdit());
    }
    return edits;
}

bool AnyEdit(const std::vector<FieldEdit> &edits)
{
    return std::any_of(edits.begin(), edits.end(), [](const FieldEdit &edit) { return edit.edited; });
}

void RedoEdits(wxWindow *content, const std::vector<FieldEdit> &edits)
{
    size_t i = 0;
    for (wxWindow *child : content->GetChildren())
    {
        ParameterField *field = FieldOf(child);
        if (field && i < edits.size())
            field->Redo(edits[i]);
        ++i;
    }
}

} // namespace

PageBook::PageBook(wxWindow *frame, wxSplitterWindow *splitter, wxImageList *icons, const Scale &scale,
                   Owner owner)
    : m_scale(scale), m_owner(std::move(owner)), m_frame(frame),
      m_splitter(splitter)
{
    m_book = new wxNotebook(splitter, WIN_TAB_BOOK, wxDefaultPosition, wxDefaultSize, 0);
    m_book->SetImageList(icons);
    // With many pages only some tabs fit; a right click on the tab row then
    // lists them all, by the menu label each page is given.
    gtk_notebook_popup_enable(GTK_NOTEBOOK(m_book->GetHandle()));
    m_book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &PageBook::onPageChanged, this);
    splitter->Initialize(m_book);
    m_emptyHint = new wxStaticText(splitter, wxID_ANY, EMPTY_HINT, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    // In the middle of the empty place, on more lines in a narrow window.
    gtk_label_set_yalign(GTK_LABEL(m_emptyHint->GetHandle()), 0.5f);
    gtk_label_set_line_wrap(GTK_LABEL(m_emptyHint->GetHandle()), TRUE);
    m_emptyHint->Hide();
    // On the frame, where the fields' events end: what binds there later
    // hears them first.
    frame->Bind(EVT_FIELD_EDITED_CHANGED, &PageBook::onFieldEditedChanged, this);
    frame->Bind(wxEVT_MENU, &PageBook::onRevertAll, this, CMD_REVERT_ALL);
    EditHistory::Owner historyOwner;
    historyOwner.placeOf = [this](wxWindow *field) { return PlaceOf(field); };
    historyOwner.nameAt = [this](const ParameterPlace &place) { return NameAt(place); };
    historyOwner.fieldAt = [this](const ParameterPlace &place) { return FieldAt(place); };
    historyOwner.goTo = m_owner.goToField;
    historyOwner.announce = m_owner.showStatus;
    m_history = std::make_unique<EditHistory>(frame, std::move(historyOwner));
}

// Before the window tree goes, so that it goes quietly.
PageBook::~PageBook()
{
    m_frame->Unbind(EVT_FIELD_EDITED_CHANGED, &PageBook::onFieldEditedChanged, this);
    m_frame->Unbind(wxEVT_MENU, &PageBook::onRevertAll, this, CMD_REVERT_ALL);
    m_history.reset();
    m_replacingPages = true;
    RemoveAllPages();
}

void PageBook::ShowEmptyHint(bool show)
{
    wxWindow *shown = show ? m_emptyHint : static_cast<wxWindow *>(m_book);
    wxWindow *replaced = m_splitter->GetWindow1();
    if (replaced == shown)
        return;
    m_splitter->ReplaceWindow(replaced, shown);
    replaced->Hide();
    shown->Show();
}

void PageBook::Open(const ElementHandle &document, DocumentEncoding encoding)
{
    if (!document.isNull())
    {
        TreeReplaced(document, encoding);
        m_history->Restart();
        ReplacePages(0);
        FocusShownPageFirstField();
    }
    ShowEmptyHint(m_book->GetPageCount() == 0);
}

void PageBook::FocusShownPageFirstField()
{
    if (m_book->GetPageCount() > 0)
        if (wxWindow *content = PageContent(m_book->GetPage(m_book->GetSelection())))
            FocusFirstField(content);
}

PageBook::ShownPages PageBook::CurrentPages() const
{
    ShownPages shown;
    shown.names = PageNames(m_tree);
    for (size_t i = 0; i < shown.names.size(); ++i)
    {
        const bool built = i < m_book->GetPageCount() && PageContent(m_book->GetPage(i));
        const bool holds = m_held.count(static_cast<int>(i)) > 0;
        shown.built.push_back(built || holds ? m_tree.childAt(static_cast<int>(i)) : ElementHandle());
    }
    return shown;
}

// The window keeps its size, place, page and focus.
void PageBook::Reload(const ShownPages &shown, const ElementHandle &document, DocumentEncoding encoding,
                      Edits edits)
{
    if (document.isNull())
        return;
    const DocumentEncoding pagesEncoding = m_encoding;
    std::vector<StepHistory::SavedChange> saved;
    if (edits == Edits::Keep)
        saved = SavedTextsOfHistory();
    TreeReplaced(document, encoding);
    if (PageNames(m_tree) == shown.names)
    {
        RefreshPages(shown, pagesEncoding, edits);
        if (edits == Edits::Keep)
            KeepHistoryOverTree(std::move(saved));
    }
    else
    {
        m_history->Restart();
        ReplacePages(m_book->GetSelection());
    }
}

void PageBook::StandOn(const ElementHandle &tree)
{
    m_tree = tree;
    m_parameters.clear();
}

void PageBook::TreeReplaced(const ElementHandle &tree, DocumentEncoding encoding)
{
    StandOn(tree);
    m_encoding = encoding;
}

void PageBook::ReplacePages(int selection)
{
    m_replacingPages = true;
    {
        const BookOffScreen offScreen(m_book);
        m_book->DeleteAllPages();
        m_held.clear();
        for (int i = 0;; ++i)
        {
            const ElementHandle pageElement = m_tree.childAt(i);
            if (pageElement.isNull())
                break;
            AddUnbuiltPage(m_book, pageElement, m_encoding, m_scale(TAB_TITLE_WIDTH))
                ->Bind(wxEVT_SIZE, &PageBook::onPageSize, this);
        }
    }
    m_replacingPages = false;
    m_owner.treeChanged();

    const int count = static_cast<int>(m_book->GetPageCount());
    if (count == 0)
        return;
    const size_t shown = selection >= 0 && selection < count ? selection : 0;
    m_book->ChangeSelection(shown);
    BuildPage(shown);
}

// A built page keeps its windows, which take the saved values, when its rows
// are the same in the new tree: destroying and building them again would
// cost more than the save itself. Otherwise the shown page is built again
// where the user left it, and any other is emptied until it is next shown.
// A document read in another encoding than the pages' shows other texts, so
// its pages are built again too; with Edits::Keep, every page that holds an
// edit is, and each edited field gets back what was typed or picked. A page
// never built keeps its held values alike, or drops them.
void PageBook::RefreshPages(const ShownPages &shown, DocumentEncoding pagesEncoding, Edits edits)
{
    const bool sameEncoding = pagesEncoding == m_encoding;
    const bool keepEdits = edits == Edits::Keep;
    for (size_t i = 0; i < m_book->GetPageCount(); ++i)
    {
        const int index = static_cast<int>(i);
        const ElementHandle pageElement = m_tree.childAt(index);
        const bool sameRows = SameRows(shown.built[i], pageElement);
        wxWindow *content = PageContent(m_book->GetPage(i));
        if (!content)
        {
            KeepHeldValues(i, edits, sameRows);
            continue;
        }
        if (sameEncoding && sameRows)
        {
            ShowSavedValues(content, pageElement, m_encoding, keepEdits);
            continue;
        }
        const std::vector<FieldEdit> kept =
            keepEdits && sameRows ? EditsOn(content) : std::vector<FieldEdit>();
        const bool selected = index == m_book->GetSelection();
        if (!selected && !AnyEdit(kept))
        {
            // Its title may read otherwise in the new encoding.
            content->Destroy();
            MarkPageTab(i, false);
            KeepTabRoomForMark(i);
            continue;
        }
        const PageView view = ViewOf(content);
        content->Destroy();
        BuildPage(i);
        MarkPageTab(i, false);
        wxWindow *rebuilt = PageContent(m_book->GetPage(i));
        RedoEdits(rebuilt, kept);
        if (selected)
            RestoreView(rebuilt, view);
    }
    m_owner.treeChanged();
}

// GTK lays out and draws a tab given its own title again, as it does for a
// new one: a second edited field on a page changes nothing on its tab.
void PageBook::MarkPageTab(size_t index, bool edited)
{
    const ElementHandle pageElement = m_tree.childAt(static_cast<int>(index));
    if (pageElement.isNull())
        return;
    const wxString title = TabText(TextFromBytes(pageElement.elementName(), m_encoding), edited);
    if (m_book->GetPageText(index) != title)
        m_book->SetPageText(index, title);
}

// Only a page that is built or holds values can be marked, so only its tab
// keeps the room.
void PageBook::KeepTabRoomForMark(size_t index)
{
    const ElementHandle pageElement = m_tree.childAt(static_cast<int>(index));
    if (pageElement.isNull())
        return;
    const wxString title = TextFromBytes(pageElement.elementName(), m_encoding);
    KeepTabRoomFor(m_book, index, title, wxControl::RemoveMnemonics(TabText(title, true)),
                   m_scale(TAB_TITLE_WIDTH));
}

// GTK's accessibility code, when it is on, asks each removed page for its
// tab after the page has left the book, and warns that it has none; with
// the tab row hidden it does not ask.
void PageBook::RemoveAllPages()
{
    GtkNotebook *notebook = GTK_NOTEBOOK(m_book->GetHandle());
    gtk_notebook_set_show_tabs(notebook, FALSE);
    m_book->DeleteAllPages();
    gtk_notebook_set_show_tabs(notebook, TRUE);
}

// GTK tells a page its size while it lays the page out, and a content
// resized right then kept its old size on GTK's side: a page built after an
// open showed blank as soon as it scrolled, until the window was resized.
// The content follows once the layout is over.
void PageBook::onPageSize(wxSizeEvent &event)
{
    event.Skip();
    wxWindow *page = static_cast<wxWindow *>(event.GetEventObject());
    page->CallAfter(
        [this, page]
        { FitPageContent(page, m_tree.childAt(m_book->FindPage(page)), m_scale, ClientWidth()); });
}

int PageBook::ClientWidth() const
{
    return m_frame->GetClientSize().x;
}

void PageBook::onPageChanged(wxBookCtrlEvent &event)
{
    event.Skip();
    const int selection = event.GetSelection();
    if (!m_replacingPages && selection >= 0)
        BuildPage(selection);
}

// Gives a page its windows, unless it has them already; the values held for
// it go into its fields.
void PageBook::BuildPage(size_t index)
{
    wxWindow *page = m_book->GetPage(index);
    const ElementHandle pageElement = m_tree.childAt(static_cast<int>(index));
    if (PageContent(page) || pageElement.isNull())
        return;
    const auto held = m_held.find(static_cast<int>(index));
    wxWindow *content = BuildPageContent(page, pageElement, m_encoding, m_scale, ClientWidth(),
                                         held == m_held.end() ? nullptr : &held->second);
    KeepTabRoomForMark(index);
    ShowHeldValues(index, content);
}
