// The page book's edits: a bold label and a "*" on the tab while a field
// differs from what was saved, Revert All Edits, and the list of what
// changed for the review and the questions.
#include "pageBook.h"

#include "editHistory.h"
#include "pageRows.h"
#include "parameterDocument.h"
#include "parameterSearch.h"
#include "toolkitText.h"

#include <wx/control.h>
#include <wx/notebook.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// The most changes a question's detail lists before it counts the rest.
const size_t MOST_SUMMARY_LINES = 10;

// Between the page, the group and the parameter of a path.
const wchar_t *const PATH_SEPARATOR = L" \u203A ";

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
    {
        const ParameterField *field = FieldOf(child);
        if (field && field->IsEdited())
            return true;
    }
    return false;
}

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

bool Before(const ParameterPlace &a, const ParameterPlace &b)
{
    return a.page < b.page || (a.page == b.page && a.row < b.row);
}

// The entry of a list at `place`, or null; the list is in the order of places.
const ParameterEntry *EntryIn(const std::vector<ParameterEntry> &entries, const ParameterPlace &place)
{
    const auto found = std::lower_bound(entries.begin(), entries.end(), place,
                                        [](const ParameterEntry &entry, const ParameterPlace &at)
                                        { return Before(entry.place, at); });
    const bool there = found != entries.end() && !Before(place, found->place);
    return there ? &*found : nullptr;
}
} // namespace

wxString ParameterPath(const wxString &page, const wxString &group, const wxString &name)
{
    return page + PATH_SEPARATOR + group + PATH_SEPARATOR + name;
}

void PageBook::onFieldEditedChanged(wxCommandEvent &event)
{
    ShowEditedState(static_cast<wxWindow *>(event.GetEventObject()), event.GetInt() != 0);
}

// The label of an edited field is bold, and its page's tab starts with "*"
// while the page holds one. Only a change of state comes here, never a mere
// keystroke; a page is looked through only when one of its fields stops
// being edited.
void PageBook::ShowEditedState(wxWindow *field, bool edited)
{
    if (edited)
        m_editedFields[field] = field;
    else
        m_editedFields.erase(field);

    wxWindow *content = field->GetParent();
    if (wxWindow *label = field->GetPrevSibling())
        ShowBold(label, edited);
    const int page = m_book->FindPage(content->GetParent());
    if (page != wxNOT_FOUND)
        MarkPageTab(static_cast<size_t>(page), edited || ContentHasEdits(content));
    m_owner.editsChanged();
}

bool PageBook::HasEdits() const
{
    if (!m_held.empty())
        return true;
    for (size_t i = 0; i < m_book->GetPageCount(); ++i)
    {
        wxWindow *content = PageContent(m_book->GetPage(i));
        if (content && ContentHasEdits(content))
            return true;
    }
    return false;
}

const ParameterEntry *PageBook::EntryAt(const ParameterPlace &place)
{
    if (m_parameters.empty())
        m_parameters = ListParameters(m_tree);
    return EntryIn(m_parameters, place);
}

const HeldValue *PageBook::HeldAt(const ParameterPlace &place) const
{
    const auto page = m_held.find(place.page);
    if (page == m_held.end())
        return nullptr;
    const auto row = page->second.find(place.row);
    return row == page->second.end() ? nullptr : &row->second;
}

// In the order of the pages and their rows.
std::vector<EditedParameter> PageBook::EditedParameters()
{
    std::vector<EditedParameter> edited;
    const auto add =
        [&](const ParameterPlace &place, wxWindow *field, const wxString &saved, const wxString &shown)
    {
        const ParameterEntry &entry = *EntryAt(place);
        edited.push_back({place, field, TextFromBytes(entry.page, m_encoding),
                          TextFromBytes(entry.group, m_encoding), TextFromBytes(entry.name, m_encoding),
                          saved, shown});
    };
    for (size_t i = 0; i < m_book->GetPageCount(); ++i)
    {
        const int page = static_cast<int>(i);
        const ElementHandle pageElement = m_tree.childAt(page);
        wxWindow *content = PageContent(m_book->GetPage(i));
        const auto held = m_held.find(page);
        if (pageElement.isNull())
            continue;
        if (content && ContentHasEdits(content))
        {
            const std::vector<wxWindow *> fields = FieldsOn(content, pageElement);
            for (size_t row = 0; row < fields.size(); ++row)
            {
                const ParameterField *field = FieldOf(fields[row]);
                if (field && field->IsEdited())
                    add({page, static_cast<int>(row)}, fields[row], field->SavedText(), field->ShownText());
            }
        }
        else if (!content && held != m_held.end())
            for (const auto &row : held->second)
                add({page, row.first}, nullptr, row.second.SavedText(m_encoding),
                    row.second.ShownText(m_encoding));
    }
    return edited;
}

wxString PageBook::EditedSummary()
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
wxString PageBook::BothChangedSummary(const ElementHandle &document, DocumentEncoding encoding)
{
    const std::vector<EditedParameter> edited = EditedParameters();
    const std::vector<ParameterEntry> after = ListParameters(document);
    std::unordered_map<std::string, int> nameCounts;
    std::vector<wxString> lines;
    size_t total = 0;
    for (const EditedParameter &parameter : edited)
    {
        const ParameterEntry *before = EntryAt(parameter.place);
        const ParameterEntry *now = EntryIn(after, parameter.place);
        if (!before || !now)
            continue;
        const char *onDisk = FieldValueOf(now->param);
        const ParameterField *field = FieldOf(parameter.field);
        const HeldValue *held = HeldAt(parameter.place);
        const bool differs =
            field ? field->EditDiffersFrom(onDisk, encoding) : held->DiffersFrom(onDisk, encoding);
        if (BytesOf(FieldValueOf(before->param)) == BytesOf(onDisk) || !differs)
            continue;
        if (++total > MOST_SUMMARY_LINES)
            continue;
        if (nameCounts.empty())
            for (const ParameterEntry &entry : m_parameters)
                ++nameCounts[entry.name];
        const wxString name = nameCounts[before->name] < 2
                                  ? parameter.name
                                  : ParameterPath(parameter.page, parameter.group, parameter.name);
        const wxString onDiskText =
            field ? field->TextFor(onDisk, encoding) : held->TextFor(onDisk, encoding);
        lines.push_back(name + ": on disk " + parameter.saved + L" \u2192 " + onDiskText + ", yours " +
                        parameter.shown);
    }
    return SummaryOf(lines, total);
}

std::vector<std::pair<ParameterPlace, std::string>> PageBook::TypedValues()
{
    std::vector<std::pair<ParameterPlace, std::string>> typed;
    for (const auto &edited : m_editedFields)
    {
        wxWindow *field = edited.second.get();
        if (field)
            typed.emplace_back(PlaceOf(field), FieldOf(field)->ShownText().utf8_string());
    }
    for (const auto &page : m_held)
        for (const auto &row : page.second)
            typed.emplace_back(ParameterPlace{page.first, row.first}, row.second.ShownText(m_encoding).utf8_string());
    return typed;
}

ParameterPlace PageBook::PlaceOf(wxWindow *field)
{
    wxWindow *content = field->GetParent();
    const int page = content ? m_book->FindPage(content->GetParent()) : wxNOT_FOUND;
    const ElementHandle pageElement = m_tree.childAt(page);
    if (page == wxNOT_FOUND || pageElement.isNull())
        return {-1, -1};
    const std::vector<wxWindow *> fields = FieldsOn(content, pageElement);
    const auto found = std::find(fields.begin(), fields.end(), field);
    return {page, found == fields.end() ? -1 : static_cast<int>(found - fields.begin())};
}

wxWindow *PageBook::FieldAt(const ParameterPlace &place)
{
    const ElementHandle pageElement = m_tree.childAt(place.page);
    if (place.page < 0 || static_cast<size_t>(place.page) >= m_book->GetPageCount() || pageElement.isNull())
        return nullptr;
    BuildPage(static_cast<size_t>(place.page));
    wxWindow *content = PageContent(m_book->GetPage(static_cast<size_t>(place.page)));
    if (!content)
        return nullptr;
    const std::vector<wxWindow *> fields = FieldsOn(content, pageElement);
    return place.row >= 0 && static_cast<size_t>(place.row) < fields.size() ? fields[place.row] : nullptr;
}

// The values held for pages never built go with the fields' edits.
void PageBook::onRevertAll(wxCommandEvent &)
{
    const std::vector<EditedParameter> edited = EditedParameters();
    if (!m_owner.mayRevert(edited.size()))
        return;
    m_history->BeginStep(StepKind::RevertAll, std::string());
    for (const EditedParameter &parameter : edited)
        if (ParameterField *field = FieldOf(parameter.field))
        {
            m_history->NoteField(parameter.field);
            field->Revert();
        }
        else if (const HeldValue *held = HeldAt(parameter.place))
            m_history->NoteHeldValue(parameter.place, parameter.shown, held->Edit().picked, parameter.saved);
    m_history->EndStep();
    if (m_held.empty())
        return;
    while (!m_held.empty())
        DropHeldValues(static_cast<size_t>(m_held.begin()->first));
    m_owner.editsChanged();
}

std::string PageBook::NameAt(const ParameterPlace &place)
{
    const ParameterEntry *entry = EntryAt(place);
    return entry ? TextFromBytes(entry->name, m_encoding).utf8_string() : std::string();
}
