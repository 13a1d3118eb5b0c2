// MyFrame, finding a parameter: the find bar above the page book, the lines
// it shows (matches of the query, or the edited parameters), and going to
// the field of a line, on whichever page it is.
#include "MyFrame.h"

#include "findBar.h"
#include "frameLayout.h"
#include "pageBook.h"
#include "pageRows.h"
#include "parameterDocument.h"
#include "parameterFields.h"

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
    return ParameterPath(parameter.page, parameter.group, parameter.name) + ": " + parameter.saved + L" \u2192 " +
           parameter.shown;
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

// Hidden until Find opens it; above the page book, in the frame's sizer.
void MyFrame::CreateFindBar()
{
    FindBar::Owner owner;
    owner.searchChanged = [this] { RefreshFindList(); };
    owner.goToLine = [this](int line) { GoToLine(line); };
    owner.goToStep = [this](int step) { GoToStep(step); };
    owner.close = [this] { CloseFindBar(); };
    m_findBar = new FindBar(m_mainPanel, std::move(owner));
    m_frameSizer->Insert(0, m_findBar, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, frameLayout::BOOK_BORDER);
    m_frameSizer->Hide(m_findBar);
    m_highlightTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &MyFrame::onHighlightEnd, this, m_highlightTimer.GetId());
}

void MyFrame::onFind(wxCommandEvent &)
{
    OpenFindBar(false);
}

void MyFrame::onShowEdited(wxCommandEvent &)
{
    OpenFindBar(true);
}

void MyFrame::onFindNext(wxCommandEvent &)
{
    GoToStep(1);
}

void MyFrame::onFindPrevious(wxCommandEvent &)
{
    GoToStep(-1);
}

void MyFrame::OpenFindBar(bool editedOnly)
{
    if (!m_findBar->IsShown())
    {
        // Indexed now, so that the first keystroke scans the index only.
        SearchIndex();
        m_focusBeforeFind = wxWindow::FindFocus();
        m_reachedField = nullptr;
        m_frameSizer->Show(m_findBar);
        m_frameSizer->Layout();
        MakeRoomForBookSide();
    }
    if (m_findBar->EditedOnly() != editedOnly)
        m_findBar->SetEditedOnly(editedOnly);
    else
        RefreshFindList();
    m_findBar->FocusEntry();
}

// The focus goes to the field the last go-to reached, else back where it
// was when the bar opened; but never into a page that another one has
// replaced on screen meanwhile, where typing would change a value the user
// cannot see. Then, and when that window is gone, it goes to the first field
// of the page shown.
void MyFrame::CloseFindBar()
{
    if (!m_findBar->IsShown())
        return;
    m_frameSizer->Hide(m_findBar);
    m_frameSizer->Layout();
    wxWindow *target = m_reachedField ? m_reachedField.get() : m_focusBeforeFind.get();
    wxNotebook *book = CurrentBook();
    const bool onHiddenPage =
        target && Holds(book, target) && target != book && !Holds(book->GetCurrentPage(), target);
    if (target && !onHiddenPage)
        target->SetFocus();
    else
        m_pageBook->FocusShownPageFirstField();
}

// The tree is indexed once, when the bar opens or the search first needs
// it after the pages got another tree.
const ParameterIndex &MyFrame::SearchIndex()
{
    if (!m_searchIndex)
        m_searchIndex = std::make_unique<ParameterIndex>(
            IndexParameters(ListParameters(m_pageBook->Tree()), m_pageBook->Encoding()));
    return *m_searchIndex;
}

void MyFrame::SearchedDocumentChanged()
{
    m_searchIndex.reset();
    if (m_findBar && m_findBar->IsShown())
    {
        SearchIndex();
        RefreshFindList();
    }
}

void MyFrame::RefreshFindListLater()
{
    if (m_findRefreshPending)
        return;
    m_findRefreshPending = true;
    CallAfter([this] { RefreshFindList(); });
}

// The lines of the query, or of the edited parameters that hold its words.
void MyFrame::RefreshFindList()
{
    m_findRefreshPending = false;
    if (!m_findBar || !m_findBar->IsShown())
        return;
    const SearchQuery query = ParseQuery(m_findBar->Query().utf8_string());
    std::vector<wxString> lines;
    m_findPlaces.clear();
    size_t total = 0;
    if (m_findBar->EditedOnly())
    {
        for (const EditedParameter &parameter : m_pageBook->EditedParameters())
        {
            const wxString line = EditedLine(parameter);
            if (!TextHoldsEveryWord(line.utf8_string(), query))
                continue;
            if (++total > FindBar::MOST_LINES)
                continue;
            lines.push_back(Markup(line, query));
            m_findPlaces.push_back(parameter.place);
        }
        SetStatusText(total == 0 ? wxString("No edited parameters")
                                 : wxString::Format("%zu edited parameter%s", total, total == 1 ? "" : "s"),
                      0);
    }
    else if (!query.empty())
    {
        const ParameterIndex &index = SearchIndex();
        const std::unordered_map<size_t, std::string> typed = m_pageBook->TypedValues(index);
        const std::vector<size_t> found = index.Find(query, typed);
        total = found.size();
        for (size_t i = 0; i < found.size() && i < FindBar::MOST_LINES; ++i)
        {
            const auto value = typed.find(found[i]);
            const ParameterTexts &texts = index.Texts(found[i]);
            lines.push_back(Markup(MatchLine(texts, value == typed.end() ? texts.value : value->second), query));
            m_findPlaces.push_back(index.Place(found[i]));
        }
        SetStatusText(total == 0 ? wxString("No parameter matches")
                                 : wxString::Format("%zu parameter%s match%s", total, total == 1 ? "" : "s",
                                                    total == 1 ? "es" : ""),
                      0);
    }
    m_findBar->ShowLines(std::move(lines), total - m_findPlaces.size());
}

// Selects the line's page as its tab would, building it if it never was
// shown, then brings the row into view, puts the focus in its field and
// lights the field up for a moment.
void MyFrame::GoToLine(int line)
{
    if (line < 0 || static_cast<size_t>(line) >= m_findPlaces.size())
        return;
    const ParameterPlace place = m_findPlaces[line];
    wxNotebook *book = CurrentBook();
    if (place.page < 0 || static_cast<size_t>(place.page) >= book->GetPageCount())
        return;
    book->SetSelection(static_cast<size_t>(place.page));
    wxWindow *field = m_pageBook->FieldAt(place);
    if (!field)
        return;
    ScrollIntoView(field);
    field->SetFocus();
    HighlightRow(field);
    m_reachedField = field;
    m_findBar->ChooseLine(line);
    m_findBar->SetLastLine(line);
}

// From the last line gone to; before any, from the chosen line.
void MyFrame::GoToStep(int step)
{
    if (!m_findBar->IsShown() || m_findPlaces.empty())
        return;
    const int count = static_cast<int>(m_findPlaces.size());
    const int last = m_findBar->LastLine();
    const int chosen = std::max(m_findBar->ChosenLine(), 0);
    const int next = last >= 0 ? last + step : (step > 0 ? chosen : chosen - 1);
    GoToLine((next % count + count) % count);
}

void MyFrame::HighlightRow(wxWindow *field)
{
    if (m_highlightedField)
        FieldOf(m_highlightedField)->Highlight(false);
    m_highlightedField = field;
    FieldOf(field)->Highlight(true);
    m_highlightTimer.StartOnce(HIGHLIGHT_MS);
}

void MyFrame::onHighlightEnd(wxTimerEvent &)
{
    if (m_highlightedField)
        FieldOf(m_highlightedField)->Highlight(false);
    m_highlightedField = nullptr;
}

// While the bar is open, Enter in the field that a go-to reached goes on to
// the next line (Shift+Enter: back), and Escape anywhere closes the bar.
bool MyFrame::HandleFindBarKey(const wxKeyEvent &event)
{
    if (!m_findBar->IsShown())
        return false;
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE)
    {
        CloseFindBar();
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
