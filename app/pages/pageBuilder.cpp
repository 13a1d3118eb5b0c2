// The page builder: a page's windows made from its element, the tooltips of
// texts that their columns cut, the columns fitted to the window's width, and
// the saved values shown again after a reload.
#include "pageBuilder.h"

#include "accessibility.h"
#include "layoutBoundary.h"
#include "pageRows.h"
#include "parameterDocument.h"
#include "parameterFields.h"
#include "toolkitText.h"

#include <wx/combobox.h>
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
void ShowWholeValueIfCut(ParameterField &field, PageTextMeasure *measure = nullptr)
{
    if (field.ExplainsItsValue())
        return;
    ShowWholeTextIfCut(field.Window(), field.ShownText(), ValueInset(field.Window()), measure);
}

// A value typed or picked later is measured again.
void FollowCutValue(wxCommandEvent &event)
{
    event.Skip();
    wxWindow *field = static_cast<wxWindow *>(event.GetEventObject());
    ShowWholeTextIfCut(field, event.GetString(), ValueInset(field));
}

// `value`: the param's value as the field takes it (FieldValueOf).
ParameterField *AddValueField(wxWindow *content, const wxPoint &pos, const wxSize &size,
                              const ElementHandle &param, const char *value, DocumentEncoding encoding)
{
    std::vector<std::string> choiceBytes = OptionValuesOf(param);
    if (choiceBytes.empty())
        return new ParameterTextField(content, pos, size, value, encoding);

    wxArrayString choices;
    for (const std::string &choice : choiceBytes)
        choices.Add(TextFromBytes(choice.c_str(), encoding));
    auto *field = new ParameterChoiceField(content, pos, size, BytesOf(value), choices,
                                           std::move(choiceBytes), encoding);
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
    PageBuilder(wxWindow *content, DocumentEncoding encoding, const Scale &scale, const Columns &columns,
                const std::map<int, HeldValue> *held)
        : m_content(content), m_encoding(encoding), m_scale(scale), m_columns(columns), m_held(held),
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
        ParameterField *field =
            AddValueField(m_content, wxPoint(x + m_columns.fieldOffset, top),
                          wxSize(m_columns.fieldWidth, rowHeight), param, ValueOf(param), m_encoding);
        row.field = field->Window();
        row.units = new wxStaticText(m_content, wxID_ANY, LiteralLabel(units),
                                     wxPoint(x + m_columns.unitsOffset, labelTop),
                                     wxSize(m_scale(UNITS_WIDTH), rowHeight), ROW_LABEL_STYLE);

        m_longestName = std::max(m_longestName, ShowWholeTextIfCut(row.label, name, 0, &m_measure));
        ShowWholeTextIfCut(row.units, units, 0, &m_measure);
        ShowWholeValueIfCut(*field, &m_measure);
        row.field->Bind(wxEVT_TEXT, FollowCutValue);
        row.field->Bind(wxEVT_COMBOBOX, FollowCutValue);
        // A screen reader announces a field by its parameter's name, then
        // its value and what the row shows beside it.
        if (!name.empty())
            SetAccessibleName(row.field, name);
        field->Describe();
        m_groupFields.push_back(row.field);
        ++m_pageRow;
    }

    void GroupEnd(const ElementHandle &group, int rows)
    {
        const wxString title = TextFromBytes(group.elementName(), m_encoding);
        wxStaticBox *box = new wxStaticBox(
            m_content, wxID_ANY, LiteralLabel(title), wxPoint(m_scale(PAGE_MARGIN), m_groupTop),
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
    // A held value's field is built with the value it was held against.
    const char *ValueOf(const ElementHandle &param) const
    {
        if (m_held)
        {
            const auto held = m_held->find(m_pageRow);
            if (held != m_held->end())
                return held->second.Saved().c_str();
        }
        return FieldValueOf(param);
    }

    wxWindow *m_content;
    DocumentEncoding m_encoding;
    Scale m_scale;
    Columns m_columns;
    const std::map<int, HeldValue> *m_held;
    int m_pageRow = 0; // the row's place among the page's rows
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

class SavedValuesShower
{
  public:
    SavedValuesShower(wxWindow *content, DocumentEncoding encoding, bool keepEdits)
        : m_windows(content), m_encoding(encoding), m_keepEdits(keepEdits)
    {
    }

    void Row(const ElementHandle &param, int)
    {
        ParameterField &field = *FieldOf(m_windows.TakeRow().field);
        const char *value = FieldValueOf(param);
        if (m_keepEdits && field.IsEdited())
        {
            field.KeepEditOver(value, m_encoding);
            return;
        }
        const wxString before = field.ShownText();
        field.ShowSavedValue(value, m_encoding);
        if (field.ShownText() != before)
            ShowWholeValueIfCut(field);
    }

    void GroupEnd(const ElementHandle &, int) { m_windows.TakeGroupBox(); }

  private:
    PageWindowWalk m_windows;
    DocumentEncoding m_encoding;
    bool m_keepEdits;
};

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

// A built page's content fills the page, but never gets smaller than room
// for its scroll bars: GTK cannot draw them in less, and a page the book has
// not laid out yet is still tiny.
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

// The columns as wide as a client area `clientWidth` wide gives them.
void FitColumns(wxWindow *content, const ElementHandle &pageElement, const Scale &scale, int clientWidth)
{
    const Columns columns = PageColumns(clientWidth, LongestNameOn(content), scale);
    ColumnWidener widener(static_cast<wxScrolledWindow *>(content), scale, columns);
    WalkPage(pageElement, widener);
    content->SetVirtualSize(PageWidth(columns.extraWidth, scale), widener.Bottom());
}

} // namespace

wxString LiteralLabel(const wxString &text)
{
    return wxControl::EscapeMnemonics(text);
}

// The windows go into one scrolled window that fills the page, so that a
// page taller than the screen stays reachable.
wxWindow *BuildPageContent(wxWindow *page, const ElementHandle &pageElement, DocumentEncoding encoding,
                           const Scale &scale, int clientWidth, const std::map<int, HeldValue> *held)
{
    wxScrolledWindow *content =
        new wxScrolledWindow(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    FillPage(page);
    // Built for names no wider than the column; a wider window lets it grow
    // for the longest one, once that is known.
    const Columns columns = PageColumns(clientWidth, 0, scale);
    PageBuilder builder(content, encoding, scale, columns, held);
    WalkPage(pageElement, builder);
    content->SetClientObject(new LongestName(builder.LongestName()));
    if (PageColumns(clientWidth, builder.LongestName(), scale).labelWidth != columns.labelWidth)
        FitColumns(content, pageElement, scale, clientWidth);
    else
        content->SetVirtualSize(PageWidth(columns.extraWidth, scale), builder.Bottom());
    content->SetScrollRate(scale(PAGE_MARGIN), scale(ROW_HEIGHT));
    // A field that becomes edited changes its label's font and the tab's
    // title: neither may lay out the frame.
    LayOutWithin(content->m_wxwindow);
    return content;
}

void FitPageContent(wxWindow *page, const ElementHandle &pageElement, const Scale &scale, int clientWidth)
{
    wxWindow *content = PageContent(page);
    if (!content)
        return;
    FillPage(page);
    FitColumns(content, pageElement, scale, clientWidth);
}

void ShowSavedValues(wxWindow *content, const ElementHandle &pageElement, DocumentEncoding encoding,
                     bool keepEdits)
{
    SavedValuesShower fields(content, encoding, keepEdits);
    WalkPage(pageElement, fields);
}
