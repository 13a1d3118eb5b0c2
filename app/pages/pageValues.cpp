// The page book's values: one set from outside as if typed or picked, held
// without windows for a page never built, and what a save writes into each
// page element.
#include "pageBook.h"

#include "editHistory.h"
#include "pageRows.h"
#include "parameterDocument.h"
#include "toolkitText.h"

#include <wx/notebook.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Reads a page's values once, in the order of WalkPage, so that the i-th
// value belongs to the page's i-th param: a built page's from its fields, a
// page never built from the values held for it and, for its other params,
// the values as they are. Stops reading at the first value that cannot be
// saved: a character that the document's encoding cannot hold, or a typed
// one that XML does not allow.
class PageValuesReader
{
  public:
    // `content`: the built page's, or null for a page never built.
    PageValuesReader(wxWindow *content, const std::map<int, HeldValue> *held, DocumentEncoding encoding)
        : m_held(held), m_encoding(encoding)
    {
        if (content)
            m_windows.emplace(content);
    }

    void Row(const ElementHandle &param, int)
    {
        std::string bytes;
        wxUniChar unwritable;
        const bool written = ReadValue(m_row++, param, &bytes, &unwritable);
        if (m_refusal.empty())
            m_refusal = Refusal(written, unwritable, param, bytes);
        m_values.push_back(std::move(bytes));
    }
    void GroupEnd(const ElementHandle &, int)
    {
        if (m_windows)
            m_windows->TakeGroupBox();
    }

    // Why the first value that cannot be saved cannot; empty when all can.
    const wxString &Refusal() const { return m_refusal; }
    std::vector<std::string> TakeValues() { return std::move(m_values); }

  private:
    // A window that is no field gives nothing.
    bool ReadValue(int row, const ElementHandle &param, std::string *bytes, wxUniChar *unwritable)
    {
        if (m_windows)
        {
            const ParameterField *field = FieldOf(m_windows->TakeRow().field);
            return !field || field->ValueBytes(m_encoding, bytes, unwritable);
        }
        if (m_held)
        {
            const auto held = m_held->find(row);
            if (held != m_held->end())
                return held->second.ValueBytes(m_encoding, bytes, unwritable);
        }
        *bytes = BytesOf(FieldValueOf(param));
        return true;
    }

    wxString Refusal(bool written, wxUniChar unwritable, const ElementHandle &param,
                     const std::string &bytes) const
    {
        if (!written)
            return wxString::FromUTF8(UnwritableReason(unwritable.GetValue(), m_encoding));
        if (const char32_t disallowed = DisallowedInNewValue(param, bytes, m_encoding))
            return TextFromBytes(param.attributeNamed("name"), m_encoding) + " " +
                   wxString::FromUTF8(DisallowedReason(disallowed));
        return wxString();
    }

    std::optional<PageWindowWalk> m_windows;
    const std::map<int, HeldValue> *m_held;
    DocumentEncoding m_encoding;
    int m_row = 0;
    std::vector<std::string> m_values;
    wxString m_refusal;
};
} // namespace

bool PageBook::SetValue(const ParameterPlace &place, const std::string &bytes)
{
    const ParameterEntry *entry = EntryAt(place);
    if (!entry || static_cast<size_t>(place.page) >= m_book->GetPageCount())
        return false;
    wxWindow *content = PageContent(m_book->GetPage(static_cast<size_t>(place.page)));
    if (!content)
        return HoldValue(*entry, bytes);
    const std::vector<wxWindow *> fields = FieldsOn(content, m_tree.childAt(place.page));
    ParameterField *field = FieldOf(fields[static_cast<size_t>(place.row)]);
    return field && field->TakeValue(bytes);
}

// A value held again keeps the saved value it was first held against.
bool PageBook::HoldValue(const ParameterEntry &entry, const std::string &bytes)
{
    const ParameterPlace &place = entry.place;
    HeldRows &rows = m_held[place.page];
    const bool pageHeld = !rows.empty();
    const auto row = rows.find(place.row);
    const std::string saved = row != rows.end() ? row->second.Saved() : BytesOf(FieldValueOf(entry.param));
    HeldValue value;
    const bool taken = HeldValue::For(entry.param, saved, bytes, m_encoding, &value);
    if (taken && value.IsEdit())
        rows[place.row] = std::move(value);
    else if (taken && row != rows.end())
        rows.erase(row);
    if (rows.empty())
        DropHeldValues(static_cast<size_t>(place.page));
    else if (!pageHeld)
    {
        MarkPageTab(static_cast<size_t>(place.page), true);
        KeepTabRoomForMark(static_cast<size_t>(place.page));
    }
    if (taken)
        m_owner.editsChanged();
    return taken;
}

void PageBook::KeepHeldValues(size_t page, Edits edits, bool sameRows)
{
    const auto rows = m_held.find(static_cast<int>(page));
    if (rows == m_held.end())
        return;
    if (edits == Edits::Keep && sameRows)
    {
        for (auto row = rows->second.begin(); row != rows->second.end();)
        {
            const ParameterEntry *entry = EntryAt({static_cast<int>(page), row->first});
            row->second.KeepOver(entry ? FieldValueOf(entry->param) : nullptr, m_encoding);
            row = row->second.IsEdit() ? std::next(row) : rows->second.erase(row);
        }
        if (!rows->second.empty())
        {
            // Its title may read otherwise in the new encoding.
            MarkPageTab(page, true);
            KeepTabRoomForMark(page);
            return;
        }
    }
    DropHeldValues(page);
}

void PageBook::DropHeldValues(size_t page)
{
    m_held.erase(static_cast<int>(page));
    MarkPageTab(page, false);
}

// Typed or picked through the fields' own events, as the user would: the
// label turns bold and the edited list follows.
void PageBook::ShowHeldValues(size_t page, wxWindow *content)
{
    const auto rows = m_held.find(static_cast<int>(page));
    if (rows == m_held.end())
        return;
    const HeldRows held = std::move(rows->second);
    m_held.erase(rows);
    const std::vector<wxWindow *> fields = FieldsOn(content, m_tree.childAt(static_cast<int>(page)));
    for (const auto &row : held)
        if (ParameterField *field = FieldOf(fields[static_cast<size_t>(row.first)]))
            field->Redo(row.second.Edit());
}

bool PageBook::ValuesToSave(std::vector<PageValues> *values, wxString *refusal)
{
    std::vector<PageValues> pages(m_book->GetPageCount());
    for (size_t i = 0; i < pages.size(); ++i)
    {
        const int index = static_cast<int>(i);
        const ElementHandle pageElement = m_tree.childAt(index);
        wxWindow *content = PageContent(m_book->GetPage(i));
        const auto held = m_held.find(index);
        if (pageElement.isNull() || (!content && held == m_held.end()))
            continue;
        PageValuesReader reader(content, held == m_held.end() ? nullptr : &held->second, m_encoding);
        WalkPage(pageElement, reader);
        if (!reader.Refusal().empty())
        {
            *refusal = reader.Refusal();
            return false;
        }
        pages[i].given = true;
        pages[i].values = reader.TakeValues();
    }
    *values = std::move(pages);
    return true;
}

std::string PageBook::SavedTextAt(const ParameterPlace &place)
{
    const ParameterEntry *entry = EntryAt(place);
    const char *value = entry ? FieldValueOf(entry->param) : nullptr;
    if (!value)
        return std::string();
    const bool choice = !OptionValuesOf(entry->param).empty();
    return (choice ? TextFromBytes(value, m_encoding) : FreeValueText(value, m_encoding)).utf8_string();
}

std::vector<StepHistory::SavedChange> PageBook::SavedTextsOfHistory()
{
    std::vector<StepHistory::SavedChange> saved;
    for (const ParameterPlace &place : m_history->Steps().Places())
        saved.push_back({place, SavedTextAt(place), std::string()});
    return saved;
}

void PageBook::KeepHistoryOverTree(std::vector<StepHistory::SavedChange> saved)
{
    for (StepHistory::SavedChange &change : saved)
        change.after = SavedTextAt(change.place);
    m_history->Steps().KeepOver(saved);
}
