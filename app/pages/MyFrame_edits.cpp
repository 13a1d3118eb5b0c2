// MyFrame, the edited fields: a bold label and a "*" on the tab while a
// field differs from what was saved, Revert All Edits, and the list of what
// changed for the review and the unsaved-edits question.
#include "MyFrame.h"

#include "finder.h"
#include "pageRows.h"
#include "parameterDocument.h"
#include "parameterFields.h"

#include <wx/control.h>
#include <wx/notebook.h>

#include <gtk/gtk.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// The most changes a question's detail lists before it counts the rest.
const size_t MOST_SUMMARY_LINES = 10;

// The label's text layout holds the weight, over the attributes that GTK
// gave the layout: a weight given to the label itself would have GTK ask
// for the label's size again, and the page's content would then place every
// one of its windows again, although the label keeps its place and width.
// While the label is bold, its data holds the layout's own attributes and
// those with the weight.
const char PLAIN_KEY[] = "quorvex-plain-attributes";
const char BOLD_KEY[] = "quorvex-bold-attributes";

void KeepAttributes(GtkWidget *label, const char *key, PangoAttrList *attributes)
{
    g_object_set_data_full(G_OBJECT(label), key, attributes,
                           attributes ? reinterpret_cast<GDestroyNotify>(pango_attr_list_unref) : nullptr);
}

PangoAttrList *KeptAttributes(GtkWidget *label, const char *key)
{
    return static_cast<PangoAttrList *>(g_object_get_data(G_OBJECT(label), key));
}

void ApplyBold(GtkWidget *label)
{
    PangoLayout *layout = gtk_label_get_layout(GTK_LABEL(label));
    PangoAttrList *own = pango_layout_get_attributes(layout);
    if (own && own == KeptAttributes(label, BOLD_KEY))
        return;
    PangoAttrList *bold = own ? pango_attr_list_copy(own) : pango_attr_list_new();
    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    KeepAttributes(label, PLAIN_KEY, own ? pango_attr_list_ref(own) : nullptr);
    KeepAttributes(label, BOLD_KEY, bold);
    pango_layout_set_attributes(layout, bold);
}

void RemoveBold(GtkWidget *label)
{
    PangoLayout *layout = gtk_label_get_layout(GTK_LABEL(label));
    PangoAttrList *bold = KeptAttributes(label, BOLD_KEY);
    if (bold && pango_layout_get_attributes(layout) == bold)
        pango_layout_set_attributes(layout, KeptAttributes(label, PLAIN_KEY));
    KeepAttributes(label, BOLD_KEY, nullptr);
    KeepAttributes(label, PLAIN_KEY, nullptr);
}

// GTK makes the layout anew when the label's text or style changes; each
// drawing gives the new one the weight.
gboolean ApplyBoldBeforeDrawing(GtkWidget *label, cairo_t *, gpointer)
{
    if (KeptAttributes(label, BOLD_KEY))
        ApplyBold(label);
    return FALSE;
}

bool DrawsItsOwnWeight(GtkWidget *label)
{
    return g_signal_handler_find(label, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                 reinterpret_cast<gpointer>(ApplyBoldBeforeDrawing), nullptr) != 0;
}

// A name that fits in the page's font can be cut in bold; while it is, its
// tooltip shows it whole, as a name cut in either weight always does. The
// label's layout, given the weight just now, tells: GTK draws from it next.
const char TIP_WHILE_BOLD_KEY[] = "quorvex-tip-while-bold";

void ShowWholeNameWhileCutInBold(wxWindow *label, bool bold)
{
    GObject *object = G_OBJECT(label->GetHandle());
    const bool tipWhileBold = g_object_get_data(object, TIP_WHILE_BOLD_KEY) != nullptr;
    if (bold && !label->GetToolTip() &&
        pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(label->GetHandle()))))
    {
        label->SetToolTip(static_cast<wxControl *>(label)->GetLabelText());
        g_object_set_data(object, TIP_WHILE_BOLD_KEY, GINT_TO_POINTER(1));
    }
    else if (!bold && tipWhileBold)
    {
        label->UnsetToolTip();
        g_object_set_data(object, TIP_WHILE_BOLD_KEY, nullptr);
    }
}

// A label in bold, or back in the page's font. The toolkit's font changes
// for its own bookkeeping only: a font given through the toolkit restyles
// the label, which then has the whole frame laid out again, the page book
// measuring each of its pages.
void ShowBold(wxWindow *label, bool bold)
{
    const wxFont pageFont = label->GetParent()->GetFont();
    label->wxWindowBase::SetFont(bold ? pageFont.Bold() : pageFont);
    GtkWidget *widget = label->GetHandle();
    if (bold)
    {
        if (!DrawsItsOwnWeight(widget))
            g_signal_connect(widget, "draw", G_CALLBACK(ApplyBoldBeforeDrawing), nullptr);
        ApplyBold(widget);
    }
    else
        RemoveBold(widget);
    ShowWholeNameWhileCutInBold(label, bold);
    gtk_widget_queue_draw(widget);
}

bool ContentHasEdits(wxWindow *content)
{
    for (wxWindow *child : content->GetChildren())
        if (FieldIsEdited(child))
            return true;
    return false;
}

// Collects the edited rows of a built page, in the order of WalkPage.
class EditedRowsCollector
{
  public:
    EditedRowsCollector(wxWindow *content, int page, const wxString &pageName, DocumentEncoding encoding,
                        std::vector<EditedParameter> *rows)
        : m_windows(content), m_page(page), m_pageName(pageName), m_encoding(encoding), m_rows(rows),
          m_groupFirst(rows->size())
    {
    }

    void Row(const ElementHandle &param, int)
    {
        wxWindow *field = m_windows.TakeRow().field;
        const int row = m_row++;
        if (FieldIsEdited(field))
            m_rows->push_back({{m_page, row},
                               field,
                               m_pageName,
                               wxString(),
                               TextFromBytes(param.attributeNamed("name"), m_encoding),
                               FieldSavedText(field),
                               FieldShownText(field)});
    }

    // The group is known once its rows are walked.
    void GroupEnd(const ElementHandle &group, int)
    {
        m_windows.TakeGroupBox();
        const wxString name = TextFromBytes(group.elementName(), m_encoding);
        for (size_t i = m_groupFirst; i < m_rows->size(); ++i)
            (*m_rows)[i].group = name;
        m_groupFirst = m_rows->size();
    }

  private:
    PageWindowWalk m_windows;
    int m_page;
    wxString m_pageName;
    DocumentEncoding m_encoding;
    std::vector<EditedParameter> *m_rows;
    size_t m_groupFirst;
    int m_row = 0;
};

// The params of a page element, in the order of its rows.
class ParamCollector
{
  public:
    void Row(const ElementHandle &param, int) { m_params.push_back(param); }
    void GroupEnd(const ElementHandle &, int) {}
    std::vector<ElementHandle> Take() { return std::move(m_params); }

  private:
    std::vector<ElementHandle> m_params;
};

std::vector<ElementHandle> ParamsOf(const ElementHandle &pageElement)
{
    ParamCollector collector;
    WalkPage(pageElement, collector);
    return collector.Take();
}

// How many params of the document bear each name.
class NameCounter
{
  public:
    void Row(const ElementHandle &param, int) { ++m_counts[BytesOf(param.attributeNamed("name"))]; }
    void GroupEnd(const ElementHandle &, int) {}
    bool Unique(const ElementHandle &param) const
    {
        const auto found = m_counts.find(BytesOf(param.attributeNamed("name")));
        return found == m_counts.end() || found->second < 2;
    }

  private:
    std::unordered_map<std::string, int> m_counts;
};

// The first lines, then how many more there are of `total`.
wxString SummaryOf(const std::vector<wxString> &lines, size_t total)
{
    wxString summary;
    for (size_t i = 0; i < lines.size(); ++i)
        summary += (i ? "\n" : "") + lines[i];
    if (total > lines.size())
        summary += wxString::Format("\nand %zu more", total - lines.size());
    return summary;
}

// Finds the row of a field on its page, or the field of a row.
class RowFinder
{
  public:
    RowFinder(wxWindow *content, wxWindow *field, int row) : m_windows(content), m_field(field), m_row(row) {}

    void Row(const ElementHandle &, int)
    {
        wxWindow *field = m_windows.TakeRow().field;
        if ((m_field && field == m_field) || m_count == m_row)
        {
            m_foundField = field;
            m_foundRow = m_count;
        }
        ++m_count;
    }
    void GroupEnd(const ElementHandle &, int) { m_windows.TakeGroupBox(); }

    wxWindow *FoundField() const { return m_foundField; }
    int FoundRow() const { return m_foundRow; }

  private:
    PageWindowWalk m_windows;
    wxWindow *m_field;
    int m_row;
    int m_count = 0;
    wxWindow *m_foundField = nullptr;
    int m_foundRow = -1;
};
} // namespace

void MyFrame::onFieldEditedChanged(wxCommandEvent &event)
{
    ShowEditedState(static_cast<wxWindow *>(event.GetEventObject()), event.GetInt() != 0);
}

// The label of an edited field is bold, and its page's tab starts with "*"
// while the page holds one. Only a change of state comes here, never a mere
// keystroke; a page is looked through only when one of its fields stops
// being edited.
void MyFrame::ShowEditedState(wxWindow *field, bool edited)
{
    if (edited)
        m_editedFields[field] = field;
    else
        m_editedFields.erase(field);

    wxWindow *content = field->GetParent();
    if (wxWindow *label = field->GetPrevSibling())
        ShowBold(label, edited);
    const int page = CurrentBook()->FindPage(content->GetParent());
    if (page != wxNOT_FOUND)
        MarkPageTab(static_cast<size_t>(page), edited || ContentHasEdits(content));
    m_finder->EditsChanged();
}

std::vector<EditedParameter> MyFrame::EditedParameters()
{
    std::vector<EditedParameter> edited;
    wxNotebook *book = CurrentBook();
    for (size_t i = 0; i < book->GetPageCount(); ++i)
    {
        wxWindow *content = PageContent(book->GetPage(i));
        const ElementHandle pageElement = m_pagesDocument.childAt(static_cast<int>(i));
        if (!content || pageElement.isNull() || !ContentHasEdits(content))
            continue;
        EditedRowsCollector rows(content, static_cast<int>(i),
                                 TextFromBytes(pageElement.elementName(), m_openDocument.Encoding()),
                                 m_openDocument.Encoding(), &edited);
        WalkPage(pageElement, rows);
    }
    return edited;
}

wxString MyFrame::EditedSummary()
{
    const std::vector<EditedParameter> edited = EditedParameters();
    std::vector<wxString> lines;
    for (size_t i = 0; i < edited.size() && i < MOST_SUMMARY_LINES; ++i)
        lines.push_back(edited[i].name + ": " + edited[i].saved + L" \u2192 " + edited[i].shown);
    return SummaryOf(lines, edited.size());
}

// A value that only one side changed needs no word: the load shows the
// other side's. The names are those the pages show; a name that more than
// one param bears is given with its page and group.
wxString MyFrame::BothChangedSummary(const DocumentRead &read)
{
    std::vector<wxString> lines;
    size_t total = 0;
    NameCounter names;
    bool namesCounted = false;
    int page = -1;
    std::vector<ElementHandle> before, after;
    for (const EditedParameter &parameter : EditedParameters())
    {
        if (parameter.place.page != page)
        {
            page = parameter.place.page;
            before = ParamsOf(m_pagesDocument.childAt(page));
            after = ParamsOf(read.document.childAt(page));
        }
        const size_t row = static_cast<size_t>(parameter.place.row);
        if (row >= before.size() || row >= after.size())
            continue;
        const char *onDisk = FieldValueOf(after[row]);
        if (BytesOf(FieldValueOf(before[row])) == BytesOf(onDisk) ||
            !EditDiffersFrom(parameter.field, onDisk, read.encoding))
            continue;
        if (++total > MOST_SUMMARY_LINES)
            continue;
        if (!namesCounted)
        {
            for (int i = 0; !m_pagesDocument.childAt(i).isNull(); ++i)
                WalkPage(m_pagesDocument.childAt(i), names);
            namesCounted = true;
        }
        const wxString name = names.Unique(before[row])
                                  ? parameter.name
                                  : ParameterPath(parameter.page, parameter.group, parameter.name);
        lines.push_back(name + ": on disk " + FieldSavedText(parameter.field) + L" \u2192 " +
                        FieldTextFor(parameter.field, onDisk, read.encoding) + ", yours " +
                        FieldShownText(parameter.field));
    }
    return SummaryOf(lines, total);
}

std::vector<std::pair<ParameterPlace, std::string>> MyFrame::TypedValues()
{
    std::vector<std::pair<ParameterPlace, std::string>> typed;
    for (const auto &edited : m_editedFields)
    {
        wxWindow *field = edited.second.get();
        if (field)
            typed.emplace_back(PlaceOf(field), FieldShownText(field).utf8_string());
    }
    return typed;
}

ParameterPlace MyFrame::PlaceOf(wxWindow *field)
{
    wxWindow *content = field->GetParent();
    const int page = content ? CurrentBook()->FindPage(content->GetParent()) : wxNOT_FOUND;
    const ElementHandle pageElement = m_pagesDocument.childAt(page);
    if (page == wxNOT_FOUND || pageElement.isNull())
        return {-1, -1};
    RowFinder finder(content, field, -1);
    WalkPage(pageElement, finder);
    return {page, finder.FoundRow()};
}

// The page is built first if it never was.
wxWindow *MyFrame::FieldAt(const ParameterPlace &place)
{
    wxNotebook *book = CurrentBook();
    const ElementHandle pageElement = m_pagesDocument.childAt(place.page);
    if (place.page < 0 || static_cast<size_t>(place.page) >= book->GetPageCount() || pageElement.isNull())
        return nullptr;
    BuildPage(static_cast<size_t>(place.page));
    wxWindow *content = PageContent(book->GetPage(static_cast<size_t>(place.page)));
    if (!content)
        return nullptr;
    RowFinder finder(content, nullptr, place.row);
    WalkPage(pageElement, finder);
    return finder.FoundField();
}

void MyFrame::onRevertAll(wxCommandEvent &)
{
    const std::vector<EditedParameter> edited = EditedParameters();
    if (!m_questions->MayRevertEdits(edited.size()))
        return;
    for (const EditedParameter &parameter : edited)
        RevertField(parameter.field);
}
