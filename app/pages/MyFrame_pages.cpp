// MyFrame, building the pages: one page per page element, one framed box per
// group element, one row per param element. A load adds every page's tab at
// once, but a page gets its windows only when it is first shown.
#include "MyFrame.h"

#include "accessibility.h"
#include "frameLayout.h"
#include "layoutBoundary.h"
#include "pageRows.h"
#include "parameterDocument.h"
#include "parameterFields.h"
#include "toolkitText.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace frameLayout;

namespace
{

// How much of a window's width its own frame takes from the text: a box's
// title starts inside its border, an entry has padding, a combo box its
// arrow button.
const int BOX_TITLE_INSET = 20;
const int ENTRY_INSET = 16;
const int COMBO_INSET = 40;

// The smallest size of a page's content: room for both scroll bars, which
// GTK cannot draw in less.
const wxSize SMALLEST_CONTENT(100, 100);

// Titles and labels are shown literally: an "&" is no mnemonic marker.
wxString LiteralLabel(const wxString &text)
{
    return wxControl::EscapeMnemonics(text);
}

// Measures a page's texts as its windows show them. Without a font of its
// own a window's font is its kind's default, which the toolkit works out
// afresh on every call by creating a widget of that kind; and GTK measures a
// text through a text context it makes for each widget it is asked of. A
// page's windows have no font of their own, and the widgets of one screen
// lay out a text in a given font alike, so one lookup per kind and the
// content's one context serve the whole page.
class PageTextMeasure
{
  public:
    explicit PageTextMeasure(wxWindow *content) : m_content(content) {}

    // The width of `text` in `window`'s font.
    int WidthOf(wxWindow *window, const wxString &text)
    {
        int width = 0;
        m_content->GetTextExtent(text, &width, nullptr, nullptr, nullptr, FontOf(window));
        return width;
    }

  private:
    const wxFont *FontOf(wxWindow *window)
    {
        const wxClassInfo *kind = window->GetClassInfo();
        auto found = m_fonts.find(kind);
        if (found == m_fonts.end())
            found = m_fonts.emplace(kind, window->GetFont()).first;
        return &found->second;
    }

    wxWindow *m_content;
    std::map<const wxClassInfo *, wxFont> m_fonts;
};

// A text cut off by its fixed column shows whole as the window's tooltip.
// Measured by the page's `measure`, or by the window itself when none is
// given; returns the text's width.
int ShowWholeTextIfCut(wxWindow *window, const wxString &text, int inset, PageTextMeasure *measure = nullptr)
{
    int width = 0;
    if (!text.empty() && measure)
        width = measure->WidthOf(window, text);
    else if (!text.empty())
        window->GetTextExtent(text, &width, nullptr);
    if (!text.empty() && width > window->GetSize().x - inset)
        window->SetToolTip(text);
    else
        window->UnsetToolTip();
    return width;
}

int ValueInset(wxWindow *field)
{
    return dynamic_cast<wxComboBox *>(field) ? COMBO_INSET : ENTRY_INSET;
}

// The whole value as the field's tooltip where its column cuts it. A field
// whose tooltip says why it shows no value keeps that tooltip.
void ShowWholeValueIfCut(wxWindow *field, PageTextMeasure *measure = nullptr)
{
    if (FieldExplainsItsValue(field))
        return;
    ShowWholeTextIfCut(field, dynamic_cast<wxTextEntry *>(field)->GetValue(), ValueInset(field), measure);
}

// A value typed or picked later is measured again.
void FollowCutValue(wxCommandEvent &event)
{
    event.Skip();
    wxWindow *field = static_cast<wxWindow *>(event.GetEventObject());
    ShowWholeTextIfCut(field, event.GetString(), ValueInset(field));
}

wxWindow *AddValueField(wxWindow *content, const wxPoint &pos, const wxSize &size, const ElementHandle &param,
                        DocumentEncoding encoding)
{
    const char *value = FieldValueOf(param);
    int cursor = 0;
    ElementHandle option = param.childNamed("option", &cursor);
    if (option.isNull())
        return new ParameterTextField(content, pos, size, value, encoding);

    wxArrayString choices;
    std::vector<std::string> choiceBytes;
    for (; !option.isNull(); option = param.childNamed("option", &cursor))
    {
        const char *choice = option.attributeNamed("value");
        choices.Add(TextFromBytes(choice, encoding));
        choiceBytes.push_back(BytesOf(choice));
    }
    auto *field = new ParameterChoiceField(content, pos, size, BytesOf(value), choices, std::move(choiceBytes),
                                           encoding);
    if (!value)
        field->ShowParamWithoutValue();
    return field;
}

// The widest of a page's names, which the label column may grow to show.
struct LongestName : wxClientData
{
    explicit LongestName(int width) : width(width) {}
    int width;
};

int LongestNameOn(wxWindow *content)
{
    auto *longest = static_cast<LongestName *>(content->GetClientObject());
    return longest ? longest->width : 0;
}

// Creates a page's windows in the order of WalkPage, at the layout's
// `columns` (PageColumns).
class PageBuilder
{
  public:
    PageBuilder(wxWindow *content, DocumentEncoding encoding, const Scale &scale, const Columns &columns)
        : m_content(content), m_encoding(encoding), m_scale(scale), m_columns(columns),
          m_groupTop(scale(PAGE_MARGIN)), m_measure(content)
    {
    }

    void Row(const ElementHandle &param, int index)
    {
        const int x = m_scale(PAGE_MARGIN) + m_scale(LABEL_INDENT);
        const int top = RowTop(m_groupTop, index, m_scale);
        const int rowHeight = m_scale(ROW_HEIGHT);
        const int labelTop = top + m_scale(LABEL_DROP);
        const wxString name = TextFromBytes(param.attributeNamed("name"), m_encoding);
        const wxString units = TextFromBytes(param.attributeNamed("units"), m_encoding);

        RowWindows row;
        row.label = new wxStaticText(m_content, wxID_ANY, LiteralLabel(name), wxPoint(x, labelTop),
                                     wxSize(m_columns.labelWidth, rowHeight), ROW_LABEL_STYLE);
        row.field = AddValueField(m_content, wxPoint(x + m_columns.fieldOffset, top),
                                  wxSize(m_columns.fieldWidth, rowHeight), param, m_encoding);
        row.units = new wxStaticText(m_content, wxID_ANY, LiteralLabel(units),
                                     wxPoint(x + m_columns.unitsOffset, labelTop),
                                     wxSize(m_scale(UNITS_WIDTH), rowHeight), ROW_LABEL_STYLE);

        m_longestName = std::max(m_longestName, ShowWholeTextIfCut(row.label, name, 0, &m_measure));
        ShowWholeTextIfCut(row.units, units, 0, &m_measure);
        ShowWholeValueIfCut(row.field, &m_measure);
        row.field->Bind(wxEVT_TEXT, FollowCutValue);
        row.field->Bind(wxEVT_COMBOBOX, FollowCutValue);
        // A screen reader announces a field by its parameter's name, then
        // its value and what the row shows beside it.
        if (!name.empty())
            SetAccessibleName(row.field, name);
        DescribeField(row.field);
        m_groupFields.push_back(row.field);
    }

    void GroupEnd(const ElementHandle &group, int rows)
    {
        const wxString title = TextFromBytes(group.elementName(), m_encoding);
        wxStaticBox *box =
            new wxStaticBox(m_content, wxID_ANY, LiteralLabel(title), wxPoint(m_scale(PAGE_MARGIN), m_groupTop),
                            wxSize(m_scale(GROUP_BOX_WIDTH) + m_columns.extraWidth, GroupBoxHeight(rows, m_scale)),
                            GROUP_BOX_STYLE);
        // GTK centres a title wider than its box, cutting both its ends.
        gtk_label_set_ellipsize(GTK_LABEL(gtk_frame_get_label_widget(GTK_FRAME(box->GetHandle()))),
                                PANGO_ELLIPSIZE_END);
        ShowWholeTextIfCut(box, title, BOX_TITLE_INSET, &m_measure);
        // The rows are the box's siblings, not its children, so a screen
        // reader learns their group from a relation.
        for (wxWindow *field : m_groupFields)
            SetAccessibleGroup(field, box);
        m_groupFields.clear();
        m_groupTop = NextGroupTop(m_groupTop, rows, m_scale);
    }

    int Bottom() const { return m_groupTop; }
    int LongestName() const { return m_longestName; }

  private:
    wxWindow *m_content;
    DocumentEncoding m_encoding;
    Scale m_scale;
    Columns m_columns;
    int m_groupTop;
    int m_longestName = 0;
    std::vector<wxWindow *> m_groupFields; // the fields of the group being built
    PageTextMeasure m_measure;
};

// Moves a window of a scrolled content to `x` of the content's whole area.
void MoveToColumn(wxScrolledWindow *content, wxWindow *window, int x)
{
    const wxPoint at = content->CalcUnscrolledPosition(window->GetPosition());
    if (at.x != x)
        window->Move(content->CalcScrolledPosition(wxPoint(x, at.y)));
}

// Gives a built page's columns and boxes the widths of `columns`
// (PageColumns), whatever widths they had.
class ColumnWidener
{
  public:
    ColumnWidener(wxScrolledWindow *content, const Scale &scale, const Columns &columns)
        : m_content(content), m_windows(content), m_scale(scale), m_columns(columns),
          m_groupTop(scale(PAGE_MARGIN)), m_measure(content)
    {
    }

    void Row(const ElementHandle &, int)
    {
        const RowWindows row = m_windows.TakeRow();
        const int x = m_scale(PAGE_MARGIN) + m_scale(LABEL_INDENT);
        if (row.label->GetSize().x != m_columns.labelWidth)
        {
            row.label->SetSize(m_columns.labelWidth, row.label->GetSize().y);
            ShowWholeTextIfCut(row.label, static_cast<wxControl *>(row.label)->GetLabelText(), 0, &m_measure);
        }
        MoveToColumn(m_content, row.field, x + m_columns.fieldOffset);
        if (row.field->GetSize().x != m_columns.fieldWidth)
            row.field->SetSize(m_columns.fieldWidth, m_scale(ROW_HEIGHT));
        MoveToColumn(m_content, row.units, x + m_columns.unitsOffset);
    }

    void GroupEnd(const ElementHandle &, int rows)
    {
        m_windows.TakeGroupBox()->SetSize(m_scale(GROUP_BOX_WIDTH) + m_columns.extraWidth,
                                          GroupBoxHeight(rows, m_scale));
        m_groupTop = NextGroupTop(m_groupTop, rows, m_scale);
    }

    int Bottom() const { return m_groupTop; }

  private:
    wxScrolledWindow *m_content;
    PageWindowWalk m_windows;
    Scale m_scale;
    Columns m_columns;
    int m_groupTop;
    PageTextMeasure m_measure;
};

// Gives the fields of a built page the values of a page element with the
// same rows (SameRows), as the page builder would show them. With
// `keepEdits`, an edited field keeps its text, now edited against the value.
class SavedValuesShower
{
  public:
    SavedValuesShower(wxWindow *content, DocumentEncoding encoding, bool keepEdits)
        : m_windows(content), m_encoding(encoding), m_keepEdits(keepEdits)
    {
    }

    void Row(const ElementHandle &param, int)
    {
        wxWindow *field = m_windows.TakeRow().field;
        const char *value = FieldValueOf(param);
        if (m_keepEdits && FieldIsEdited(field))
        {
            KeepEditOver(field, value, m_encoding);
            return;
        }
        const wxString before = dynamic_cast<wxTextEntry *>(field)->GetValue();
        if (auto *choice = dynamic_cast<ParameterChoiceField *>(field))
            choice->ShowSavedValue(BytesOf(value));
        else
            static_cast<ParameterTextField *>(field)->ShowSavedValue(value, m_encoding);
        if (dynamic_cast<wxTextEntry *>(field)->GetValue() != before)
            ShowWholeValueIfCut(field);
    }

    void GroupEnd(const ElementHandle &, int) { m_windows.TakeGroupBox(); }

  private:
    PageWindowWalk m_windows;
    DocumentEncoding m_encoding;
    bool m_keepEdits;
};

// A built page's content fills the page, but never gets smaller than room
// for its scroll bars: GTK cannot draw them in less, and a page the book has
// not laid out yet is still tiny.
// The furthest start, in scroll units, of a view of `view` pixels over
// `virtualSize`, as GTK's scroll bar allows it: whole units of content less
// the units that the view shows whole.
int FurthestStart(int virtualSize, int view, int unit)
{
    if (unit <= 0 || view >= virtualSize)
        return 0;
    return std::max(0, (virtualSize + unit - 1) / unit - view / unit);
}

// Keeps a content's offset within what a view of `view` can scroll. When the
// view grows, the toolkit clamps its own scroll position but leaves the
// windows where the old offset put them: the page showed blank space below
// its last group and its first rows could no longer be reached. Scrolled
// here first, while the view is still the smaller one, they move back.
void ScrollWithin(wxScrolledWindow *content, const wxSize &view)
{
    int unitX = 0, unitY = 0;
    content->GetScrollPixelsPerUnit(&unitX, &unitY);
    const wxSize virtualSize = content->GetVirtualSize();
    const wxPoint start = content->GetViewStart();
    const wxPoint within(std::min(start.x, FurthestStart(virtualSize.x, view.x, unitX)),
                         std::min(start.y, FurthestStart(virtualSize.y, view.y, unitY)));
    if (within != start)
        content->Scroll(within);
}

void FillPage(wxWindow *page)
{
    if (wxWindow *content = PageContent(page))
    {
        const wxSize size = page->GetClientSize();
        const wxSize filled(std::max(size.x, SMALLEST_CONTENT.x), std::max(size.y, SMALLEST_CONTENT.y));
        ScrollWithin(static_cast<wxScrolledWindow *>(content), filled);
        content->SetSize(filled);
    }
}

// What a page's tab shows: its title, after "*" while it holds an edited field.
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
        if (dynamic_cast<wxTextEntry *>(child))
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
        edits.push_back(EditOf(child));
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
        if (i < edits.size())
            RedoEdit(child, edits[i++]);
}

} // namespace

// Opening a document: new tabs, the first page shown with the keyboard in
// its first field, and the frame sized for the tallest page and centred.
void MyFrame::BuildPages()
{
    // The status line draws itself at once; set before the pages change, it
    // cannot draw the book in the middle of the change.
    SetStatusText(LoadStatusText(), 0);
    if (!m_document.isNull())
    {
        ReplacePages(0);
        FocusShownPageFirstField();
    }
    ShowEmptyHint(CurrentBook()->GetPageCount() == 0);
    FitToPage(TallestPageBottom(m_document, m_layoutScale));
}

void MyFrame::FocusShownPageFirstField()
{
    wxNotebook *book = CurrentBook();
    if (book->GetPageCount() > 0)
        if (wxWindow *content = PageContent(book->GetPage(book->GetSelection())))
            FocusFirstField(content);
}

MyFrame::ShownPages MyFrame::CurrentPages()
{
    ShownPages shown;
    shown.names = PageNames(m_pagesDocument);
    wxNotebook *book = CurrentBook();
    for (size_t i = 0; i < shown.names.size(); ++i)
    {
        const bool built = i < book->GetPageCount() && PageContent(book->GetPage(i));
        shown.built.push_back(built ? m_pagesDocument.childAt(static_cast<int>(i)) : ElementHandle());
    }
    return shown;
}

// The same document again, after a save: the window keeps its size, place,
// page and focus. The same pages keep their tabs and their built windows.
void MyFrame::ReloadPages(const ShownPages &shown, DocumentEncoding pagesEncoding, bool keepEdits)
{
    SetStatusText(LoadStatusText(), 0);
    if (m_document.isNull())
        return;
    if (PageNames(m_document) == shown.names)
        RefreshPages(shown, pagesEncoding, keepEdits);
    else
        ReplacePages(CurrentBook()->GetSelection());
}

// New tabs for m_document, every page unbuilt; the page at `selection` (the
// first one when there is no such page) is shown and built.
void MyFrame::ReplacePages(int selection)
{
    wxNotebook *book = CurrentBook();
    m_replacingPages = true;
    {
        const BookOffScreen offScreen(book);
        book->DeleteAllPages();
        m_pagesDocument = m_document;
        for (int i = 0;; ++i)
        {
            const ElementHandle pageElement = m_pagesDocument.childAt(i);
            if (pageElement.isNull())
                break;
            AddUnbuiltPage(book, pageElement, m_documentEncoding, m_layoutScale(TAB_TITLE_WIDTH))
                ->Bind(wxEVT_SIZE, &MyFrame::onPageSize, this);
        }
    }
    m_replacingPages = false;
    SearchedDocumentChanged();

    const int count = static_cast<int>(book->GetPageCount());
    if (count == 0)
        return;
    const size_t shown = selection >= 0 && selection < count ? selection : 0;
    book->ChangeSelection(shown);
    BuildPage(shown);
}

// A built page keeps its windows, which take the saved values, when its rows
// are the same in the new tree: destroying and building them again would
// cost more than the save itself. Otherwise the shown page is built again
// where the user left it, and any other is emptied until it is next shown.
// A document read in another encoding than the pages' shows other texts, so
// its pages are built again too; with `keepEdits`, every page that holds an
// edit is, and each edited field gets back what was typed or picked.
void MyFrame::RefreshPages(const ShownPages &shown, DocumentEncoding pagesEncoding, bool keepEdits)
{
    wxNotebook *book = CurrentBook();
    const bool sameEncoding = pagesEncoding == m_documentEncoding;
    m_pagesDocument = m_document;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
    {
        wxWindow *content = PageContent(book->GetPage(i));
        if (!content)
            continue;
        const int index = static_cast<int>(i);
        const ElementHandle pageElement = m_pagesDocument.childAt(index);
        const bool sameRows = SameRows(shown.built[i], pageElement);
        if (sameEncoding && sameRows)
        {
            SavedValuesShower fields(content, m_documentEncoding, keepEdits);
            WalkPage(pageElement, fields);
            continue;
        }
        const std::vector<FieldEdit> edits =
            keepEdits && sameRows ? EditsOn(content) : std::vector<FieldEdit>();
        const bool selected = index == book->GetSelection();
        if (!selected && !AnyEdit(edits))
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
        wxWindow *rebuilt = PageContent(book->GetPage(i));
        RedoEdits(rebuilt, edits);
        if (selected)
            RestoreView(rebuilt, view);
    }
    SearchedDocumentChanged();
}

// GTK lays out and draws a tab given its own title again, as it does for a
// new one: a second edited field on a page changes nothing on its tab.
void MyFrame::MarkPageTab(size_t index, bool edited)
{
    const ElementHandle pageElement = m_pagesDocument.childAt(static_cast<int>(index));
    if (pageElement.isNull())
        return;
    const wxString title = TabText(TextFromBytes(pageElement.elementName(), m_documentEncoding), edited);
    if (CurrentBook()->GetPageText(index) != title)
        CurrentBook()->SetPageText(index, title);
}

// GTK's accessibility code, when it is on, asks each removed page for its
// tab after the page has left the book, and warns that it has none; with
// the tab row hidden it does not ask.
void MyFrame::RemoveAllPages()
{
    GtkNotebook *notebook = GTK_NOTEBOOK(CurrentBook()->GetHandle());
    gtk_notebook_set_show_tabs(notebook, FALSE);
    CurrentBook()->DeleteAllPages();
    gtk_notebook_set_show_tabs(notebook, TRUE);
}

// GTK tells a page its size while it lays the page out, and a content
// resized right then kept its old size on GTK's side: a page built after an
// open showed blank as soon as it scrolled, until the window was resized.
// The content follows once the layout is over.
void MyFrame::onPageSize(wxSizeEvent &event)
{
    event.Skip();
    wxWindow *page = static_cast<wxWindow *>(event.GetEventObject());
    page->CallAfter([this, page] { FitPageContent(page); });
}

// A built page's content fills the page, its columns as wide as the
// window's width gives them.
void MyFrame::FitPageContent(wxWindow *page)
{
    wxWindow *content = PageContent(page);
    if (!content)
        return;
    FillPage(page);
    const int index = CurrentBook()->FindPage(page);
    FitColumns(content, m_pagesDocument.childAt(index));
}

void MyFrame::FitColumns(wxWindow *content, const ElementHandle &pageElement)
{
    const Columns columns = PageColumns(GetClientSize().x, LongestNameOn(content), m_layoutScale);
    ColumnWidener widener(static_cast<wxScrolledWindow *>(content), m_layoutScale, columns);
    WalkPage(pageElement, widener);
    content->SetVirtualSize(PageWidth(columns.extraWidth, m_layoutScale), widener.Bottom());
}

void MyFrame::onPageChanged(wxBookCtrlEvent &event)
{
    event.Skip();
    const int selection = event.GetSelection();
    if (!m_replacingPages && selection >= 0)
        BuildPage(selection);
}

// Gives a page its windows, unless it has them already. They go into one
// scrolled window that fills the page, so that a page taller than the
// screen stays reachable.
void MyFrame::BuildPage(size_t index)
{
    wxWindow *page = CurrentBook()->GetPage(index);
    const ElementHandle pageElement = m_pagesDocument.childAt(static_cast<int>(index));
    if (PageContent(page) || pageElement.isNull())
        return;

    wxScrolledWindow *content =
        new wxScrolledWindow(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    FillPage(page);
    // Built for names no wider than the column; a wider window lets it grow
    // for the longest one, once that is known.
    const Columns columns = PageColumns(GetClientSize().x, 0, m_layoutScale);
    PageBuilder builder(content, m_documentEncoding, m_layoutScale, columns);
    WalkPage(pageElement, builder);
    content->SetClientObject(new LongestName(builder.LongestName()));
    if (PageColumns(GetClientSize().x, builder.LongestName(), m_layoutScale).labelWidth != columns.labelWidth)
        FitColumns(content, pageElement);
    else
        content->SetVirtualSize(PageWidth(columns.extraWidth, m_layoutScale), builder.Bottom());
    content->SetScrollRate(m_layoutScale(PAGE_MARGIN), m_layoutScale(ROW_HEIGHT));
    // A field that becomes edited changes its label's font and the tab's
    // title: neither may lay out the frame.
    LayOutWithin(content->m_wxwindow);
    KeepTabRoomForMark(index);
}

// Only a built page can be marked, so only its tab keeps the room.
void MyFrame::KeepTabRoomForMark(size_t index)
{
    const ElementHandle pageElement = m_pagesDocument.childAt(static_cast<int>(index));
    if (pageElement.isNull())
        return;
    const wxString title = TextFromBytes(pageElement.elementName(), m_documentEncoding);
    KeepTabRoomFor(CurrentBook(), index, title, wxControl::RemoveMnemonics(TabText(title, true)),
                   m_layoutScale(TAB_TITLE_WIDTH));
}
