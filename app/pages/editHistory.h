// Undo and redo in the window: Edit › Undo and Redo, the steps recorded from
// the fields' typing, cuts, pastes, picks and reverts, and a step put back or
// done again in the fields, which it shows as a go-to from the find bar does.
// One history for the document: the page book owns it and tells it when a
// new document starts a new one.
#ifndef QUORVEX_EDITHISTORY_H
#define QUORVEX_EDITHISTORY_H

#include "stepHistory.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <string>
#include <vector>

class wxChildFocusEvent;
class wxClipboardTextEvent;
class wxFrame;
class wxMenu;

class EditHistory
{
  public:
    struct Owner
    {
        // Where a built field stands, page -1 for a window that is no field
        // of the book, and the name of the param there.
        std::function<ParameterPlace(wxWindow *field)> placeOf;
        std::function<std::string(const ParameterPlace &place)> nameAt;
        // The field at a place, its page built first if it never was.
        std::function<wxWindow *(const ParameterPlace &place)> fieldAt;
        // Shows the field's page, scrolls its row into view, puts the focus
        // there and highlights the row.
        std::function<void(const ParameterPlace &place)> goTo;
        // The status line's outcome, which a screen reader hears.
        std::function<void(const wxString &text)> announce;
    };

    // Binds Undo, Redo and what it records on `frame`.
    EditHistory(wxWindow *frame, Owner owner);
    ~EditHistory();
    EditHistory(const EditHistory &) = delete;
    EditHistory &operator=(const EditHistory &) = delete;

    StepHistory &Steps() { return m_steps; }
    // A new document: nothing to undo or redo.
    void Restart();

    // A change that the program makes to many fields at the user's word, as
    // one step: the fields noted between Begin and End, and the values held
    // for pages never built, whose text and pick after it are given.
    void BeginStep(StepKind kind, const std::string &name);
    void NoteField(wxWindow *field);
    void NoteHeldValue(const ParameterPlace &place, const wxString &before, int pickedBefore,
                       const wxString &after);
    void EndStep();

  private:
    // What a field shows, as a step keeps it.
    struct Shown
    {
        std::string text;
        int picked = -1;
        long caret = 0;
    };
    static Shown ShownBy(wxWindow *field);

    void onText(wxCommandEvent &event);
    void onPick(wxCommandEvent &event);
    void onClipboard(wxClipboardTextEvent &event);
    void onChildFocus(wxChildFocusEvent &event);
    void onFieldReverting(wxCommandEvent &event);
    void onUndo(wxCommandEvent &event);
    void onRedo(wxCommandEvent &event);
    void onUpdateUndo(wxUpdateUIEvent &event);
    void onUpdateRedo(wxUpdateUIEvent &event);
    void onCharHook(wxKeyEvent &event);

    // The field that the user now changes, and what it showed before.
    void Track(wxWindow *field);
    // The change of the tracked field since it was last seen.
    FieldChange ChangeOf(wxWindow *field, const ParameterPlace &place);
    void RecordOneFieldStep(StepKind kind, wxWindow *field);
    void RecordClipboardChange(const std::string &name, const FieldChange &change);
    void Apply(const EditStep &step, bool undo);
    void Put(wxWindow *field, const std::string &text, int picked);
    void ShowItem(wxUpdateUIEvent &event, bool can, const char *verb, const EditStep *step);

    wxWindow *m_frame;
    Owner m_owner;
    StepHistory m_steps;
    // Set while a step is applied or a many-field step is under way: the
    // fields' own events are no typing then.
    bool m_quiet = false;
    EditStep m_wholeStep;
    std::vector<std::pair<wxWeakRef<wxWindow>, Shown>> m_noted;
    // The field the user is in, gone with its window, and what it showed
    // when last seen.
    wxWeakRef<wxWindow> m_tracked;
    Shown m_trackedShown;
    // A cut or paste told before the entry's text changes (a paste's text
    // comes later, from the clipboard): the field's next changes are it.
    struct ClipboardStep
    {
        wxWeakRef<wxWindow> field;
        StepKind kind = StepKind::Paste;
        bool recorded = false;
    };
    ClipboardStep m_clipboard;
};

// Edit › Undo and Redo, first in the menu, with a separator after them.
void AddUndoItems(wxMenu *editMenu);

#endif
