// Finding a parameter: the find bar above the page book, the lines it shows
// (matches of the query, or the edited parameters), and going to the field
// of a line, on whichever page it is. It knows nothing of documents or of
// the frame: its owner gives it the search's index and what the pages hold.
#ifndef QUORVEX_FINDER_H
#define QUORVEX_FINDER_H

#include "editedParameter.h"
#include "parameterSearch.h"

#include <wx/string.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class FindBar;
class wxCommandEvent;
class wxFrame;
class wxKeyEvent;
class wxNotebook;
class wxSizer;
class wxWindow;
struct EditedParameter;

class Finder
{
  public:
    // What the finder asks of its owner.
    struct Owner
    {
        // The search's index of the tree the pages show; asked once, and
        // again only after ShownTreeChanged.
        std::function<ParameterIndex()> indexShownTree;
        // The edited parameters, in the order of the pages and their rows.
        std::function<std::vector<EditedParameter>()> editedParameters;
        // The UTF-8 text now shown by each edited field, by its row's place.
        std::function<std::vector<std::pair<ParameterPlace, std::string>>()> typedTexts;
        // The field of a row, its page built first if it never was; null
        // when there is none.
        std::function<wxWindow *(const ParameterPlace &place)> fieldAt;
        // The page book, where a line's page is selected as its tab would
        // be, and whose pages not shown the focus is kept out of.
        std::function<wxNotebook *()> book;
        // The bar took its height from the book's side: the window may have
        // to grow.
        std::function<void()> makeRoomForBookSide;
        std::function<void()> focusShownPageFirstField;
        std::function<void(const wxString &text)> showStatus;
    };

    // The bar goes into `sizer`, above what it holds, hidden until Find
    // opens it. The finder handles Find, Show Edited Parameters, Find Next
    // and Find Previous, which reach `frame`.
    Finder(wxFrame *frame, wxWindow *parent, wxSizer *sizer, Owner owner);

    FindBar *Bar() const { return m_bar; }

    // Escape, F3 and Shift+F3, and Enter in the field a go-to reached, while
    // the bar is open; false for any other key, which the frame handles.
    bool HandleKey(const wxKeyEvent &event);
    // Goes to the field of one of the bar's lines.
    void GoToLine(int line);
    // Shows the field at `place` as a go-to does: its page selected, its row
    // scrolled into view, the focus in it and the row lit up for a moment.
    // The field, or null when there is none.
    wxWindow *GoToPlace(const ParameterPlace &place);

    // A field became edited or no longer is: the list of edited parameters
    // is made anew once the events of the moment are handled.
    void EditsChanged();
    // The pages show another tree: what the search knew of it is old.
    void ShownTreeChanged();

  private:
    void onFind(wxCommandEvent &event);
    void onShowEdited(wxCommandEvent &event);
    void onFindNext(wxCommandEvent &event);
    void onFindPrevious(wxCommandEvent &event);
    void onHighlightEnd(wxTimerEvent &event);
    void Open(bool editedOnly);
    void Close();
    void RefreshList();
    void RefreshListLater();
    void GoToStep(int step);
    void HighlightRow(wxWindow *field);
    const ParameterIndex &Index();
    std::unordered_map<size_t, std::string> TypedValues(const ParameterIndex &index);

    // Its own: the owner's callbacks, what the bar's lines go to, the index
    // of the shown tree (made when first needed) and the highlight's timer.
    Owner m_owner;
    std::vector<ParameterPlace> m_places;
    std::unique_ptr<ParameterIndex> m_index;
    bool m_refreshPending = false;
    wxTimer m_highlightTimer;
    // Watched, not owned, gone with their windows: where the focus was when
    // the bar opened, the field the last go-to reached, and the field lit up
    // for a moment after it.
    wxWeakRef<wxWindow> m_focusBeforeOpening;
    wxWeakRef<wxWindow> m_reachedField;
    wxWeakRef<wxWindow> m_highlightedField;
    // Borrowed: the frame, whose commands it handles, and the sizer that
    // holds the bar.
    wxFrame *m_frame;
    wxSizer *m_sizer;
    // The window tree's.
    FindBar *m_bar;
};

#endif
