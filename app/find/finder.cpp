// Finding a parameter: the find bar above the page book, the lines it shows
// (matches of the query, or the edited parameters), and going to the field
// of a line, on whichever page it is.
#include "finder.h"

#include "MyFrame.h"
#include "findBar.h"
#include "frameFit.h"
#include "frameLayout.h"
#include "parameterFields.h"

#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <algorithm>

namespace
{
// How long a field that was gone to stays lit up.
const int HIGHLIGHT_MS = 1500;

// `Page › Group › Name = value units`
wxString MatchLine(const ParameterTexts &texts, const std::string &value)
{
    wxString line = ParameterPath(wxString::FromUTF8(texts.page), wxString::FromUTF8(texts.group),
                                  wxString::FromUTF8(texts.name)) +
                    " = " + wxString::FromUTF8(value);
    if (!texts.units.empty())
        line += " " + wxString::FromUTF8(texts.units);
    return line;
}

// `Page › Group › Name: old → new`
wxString EditedLine(const EditedParameter &parameter)
{
    return ParameterPath(parameter.page, parameter.group, parameter.name) + ": " + parameter.saved +
           L" \u2192 " + parameter.shown;
}

wxString Markup(const wxString &line, const SearchQuery &query)
{
    return wxString::FromUTF8(HighlightedMarkup(line.utf8_string(), query));
}

// A page's rows stand at fixed places in its scrolled content; one out of
// sight is brought to the upper third of the view.
void ScrollIntoView(wxWindow *field)
{
    auto *content = dynamic_cast<wxScrolledWindow *>(field->GetParent());
    if (!content)
        return;
    const wxRect rect = field->GetRect();
    const int height = content->GetClientSize().y;
    if (rect.y >= 0 && rect.GetBottom() < height)
        return;
    int unitX = 0, unitY = 0;
    content->GetScrollPixelsPerUnit(&unitX, &unitY);
    const int top = content->CalcUnscrolledPosition(rect.GetPosition()).y;
    content->Scroll(-1, std::max(0, (top - height / 3) / std::max(unitY, 1)));
}

bool Holds(const wxWindow *window, const wxWindow *focus)
{
    return window && focus && (window == focus || window->IsDescendant(const_cast<wxWindow *>(focus)));
}
} // namespace

Finder::Finder(wxFrame *frame, wxWindow *parent, wxSizer *sizer, Owner owner)
    : m_owner(std::move(owner)), m_frame(frame), m_sizer(sizer)
{
    FindBar::Owner barOwner;
    barOwner.searchChanged = [this] { RefreshList(); };
    barOwner.goToLine = [this](int line) { GoToLine(line); };
    barOwner.goToStep = [this](int step) { GoToStep(step); };
    barOwner.close = [this] { Close(); };
    m_bar = new FindBar(parent, std::move(barOwner));
    m_sizer->Insert(0, m_bar, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, frameLayout::BOOK_BORDER);
    m_sizer->Hide(m_bar);
    m_frame->Bind(wxEVT_MENU, &Finder::onFind, this, CMD_FIND);
    m_frame->Bind(wxEVT_MENU, &Finder::onShowEdited, this, CMD_SHOW_EDITED);
    m_frame->Bind(wxEVT_MENU, &Finder::onFindNext, this, CMD_FIND_NEXT);
    m_frame->Bind(wxEVT_MENU, &Finder::onFindPrevious, this, CMD_FIND_PREVIOUS);
    m_highlightTimer.SetOwner(m_frame);
    m_frame->Bind(wxEVT_TIMER, &Finder::onHighlightEnd, this, m_highlightTimer.GetId());
}

void Finder::onFind(wxCommandEvent &)
{
    Open(false);
}

void Finder::onShowEdited(wxCommandEvent &)
{
    Open(true);
}

void Finder::onFindNext(wxCommandEvent &)
{
    GoToStep(1);
}

void Finder::onFindPrevious(wxCommandEvent &)
{
    GoToStep(-1);
}

void Finder::Open(bool editedOnly)
{
    if (!m_bar->IsShown())
    {
        // Indexed now, so that the first keystroke scans the index only.
        Index();
        m_focusBeforeOpening = wxWindow::FindFocus();
        m_reachedField = nullptr;
        m_sizer->Show(m_bar);
        m_sizer->Layout();
        m_owner.makeRoomForBookSide();
    }
    if (m_bar->EditedOnly() != editedOnly)
        m_bar->SetEditedOnly(editedOnly);
    else
        RefreshList();
    m_bar->FocusEntry();
}

// The focus goes to the field the last go-to reached, else back where it
// was when the bar opened; but never into a page that another one has
// replaced on screen meanwhile, where typing would change a value the user
// cannot see. Then, and when that window is gone, it goes to the first field
// of the page shown.
void Finder::Close()
{
    if (!m_bar->IsShown())
        return;
    m_sizer->Hide(m_bar);
    m_sizer->Layout();
    wxWindow *target = m_reachedField ? m_reachedField.get() : m_focusBeforeOpening.get();
    wxNotebook *book = m_owner.book();
    const bool onHiddenPage =
        target && Holds(book, target) && target != book && !Holds(book->GetCurrentPage(), target);
    if (target && !onHiddenPage)
        target->SetFocus();
    else
        m_owner.focusShownPageFirstField();
}

// The tree is indexed once, when the bar opens or the search first needs
// it after the pages got another tree.
const ParameterIndex &Finder::Index()
{
    if (!m_index)
        m_index = std::make_unique<ParameterIndex>(m_owner.indexShownTree());
    return *m_index;
}

void Finder::ShownTreeChanged()
{
    m_index.reset();
    if (m_bar->IsShown())
    {
        Index();
        RefreshList();
    }
}

void Finder::EditsChanged()
{
    if (m_bar->IsShown() && m_bar->EditedOnly())
        RefreshListLater();
}

void Finder::RefreshListLater()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    m_frame->CallAfter([this] { RefreshList(); });
}

// The values typed in edited fields, by the index's entry of their rows.
std::unordered_map<size_t, std::string> Finder::TypedValues(const ParameterIndex &index)
{
    std::unordered_map<size_t, std::string> typed;
    for (std::pair<ParameterPlace, std::string> &text : m_owner.typedTexts())
    {
        const long entry = index.EntryAt(text.first);
        if (entry >= 0)
            typed[static_cast<size_t>(entry)] = std::move(text.second);
    }
    return typed;
}

// The lines of the query, or of the edited parameters that hold its words.
void Finder::RefreshList()
{
    m_refreshPending = false;
    if (!m_bar->IsShown())
        return;
    const SearchQuery query = ParseQuery(m_bar->Query().utf8_string());
    std::vector<wxString> lines;
    m_places.clear();
    size_t total = 0;
    if (m_bar->EditedOnly())
    {
        for (const EditedParameter &parameter : m_owner.editedParameters())
        {
            const wxString line = EditedLine(parameter);
            if (!TextHoldsEveryWord(line.utf8_string(), query))
                continue;
            if (++total > FindBar::MOST_LINES)
                continue;
            lines.push_back(Markup(line, query));
            m_places.push_back(parameter.place);
        }
        m_owner.showStatus(total == 0
                               ? wxString("No edited parameters")
                               : wxString::Format("%zu edited parameter%s", total, total == 1 ? "" : "s"));
    }
    else if (!query.empty())
    {
        const ParameterIndex &index = Index();
        const std::unordered_map<size_t, std::string> typed = TypedValues(index);
        const std::vector<size_t> found = index.Find(query, typed);
        total = found.size();
        for (size_t i = 0; i < found.size() && i < FindBar::MOST_LINES; ++i)
        {
            const auto value = typed.find(found[i]);
            const ParameterTexts &texts = index.Texts(found[i]);
            lines.push_back(
                Markup(MatchLine(texts, value == typed.end() ? texts.value : value->second), query));
            m_places.push_back(index.Place(found[i]));
        }
        m_owner.showStatus(total == 0 ? wxString("No parameter matches")
                                      : wxString::Format("%zu parameter%s match%s", total,
                                                         total == 1 ? "" : "s", total == 1 ? "es" : ""));
    }
    m_bar->ShowLines(std::move(lines), total - m_places.size());
}

// Selects the line's page as its tab would, building it if it never was
// shown, then brings the row into view, puts the focus in its field and
// lights the field up for a moment.
void Finder::GoToLine(int line)
{
    if (line < 0 || static_cast<size_t>(line) >= m_places.size())
        return;
    wxWindow *field = GoToPlace(m_places[line]);
    if (!field)
        return;
    m_reachedField = field;
    m_bar->ChooseLine(line);
    m_bar->SetLastLine(line);
}

wxWindow *Finder::GoToPlace(const ParameterPlace &place)
{
    wxNotebook *book = m_owner.book();
    if (place.page < 0 || static_cast<size_t>(place.page) >= book->GetPageCount())
        return nullptr;
    book->SetSelection(static_cast<size_t>(place.page));
    wxWindow *field = m_owner.fieldAt(place);
    if (!field)
        return nullptr;
    ScrollIntoView(field);
    field->SetFocus();
    HighlightRow(field);
    return field;
}

// From the last line gone to; before any, from the chosen line.
void Finder::GoToStep(int step)
{
    if (!m_bar->IsShown() || m_places.empty())
        return;
    const int count = static_cast<int>(m_places.size());
    const int last = m_bar->LastLine();
    const int chosen = std::max(m_bar->ChosenLine(), 0);
    const int next = last >= 0 ? last + step : (step > 0 ? chosen : chosen - 1);
    GoToLine((next % count + count) % count);
}

void Finder::HighlightRow(wxWindow *field)
{
    if (m_highlightedField)
        FieldOf(m_highlightedField)->Highlight(false);
    m_highlightedField = field;
    FieldOf(field)->Highlight(true);
    m_highlightTimer.StartOnce(HIGHLIGHT_MS);
}

void Finder::onHighlightEnd(wxTimerEvent &)
{
    if (m_highlightedField)
        FieldOf(m_highlightedField)->Highlight(false);
    m_highlightedField = nullptr;
}

// While the bar is open, Enter in the field that a go-to reached goes on to
// the next line (Shift+Enter: back), and Escape anywhere closes the bar.
bool Finder::HandleKey(const wxKeyEvent &event)
{
    if (!m_bar->IsShown())
        return false;
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE)
    {
        Close();
        return true;
    }
    // From anywhere in the window, whichever control has the focus.
    if (key == WXK_F3)
    {
        GoToStep(event.ShiftDown() ? -1 : 1);
        return true;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && Holds(m_reachedField, wxWindow::FindFocus()))
    {
        GoToStep(event.ShiftDown() ? -1 : 1);
        return true;
    }
    return false;
}
