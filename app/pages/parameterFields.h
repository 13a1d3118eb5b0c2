// The value fields of a parameter row. Each keeps the value's bytes as the
// document held them, so that a field the user left alone gives back exactly
// those bytes, also where the toolkit cannot show them as they are (a legacy
// 8-bit value, or a choice value that is none of the entries).
//
// The classes add no run-time type of the toolkit's own: the toolkit sees a
// plain text control and a plain combo box.
#ifndef QUORVEX_PARAMETERFIELDS_H
#define QUORVEX_PARAMETERFIELDS_H

#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "toolkitText.h"

// Sent by a field, upwards to its frame, when it becomes edited or stops
// being edited (typed, picked, reverted or saved). GetInt() is 1 when it is
// now edited; the event object is the field.
wxDECLARE_EVENT(EVT_FIELD_EDITED_CHANGED, wxCommandEvent);

// The field of a free parameter: one line of text. A blank value (see
// parameterDocument.h) shows as an empty red field; a param without a value
// gives a field that takes no typing.
class ParameterTextField : public wxTextCtrl
{
  public:
    // `value` is the param's value attribute, null when it has none.
    ParameterTextField(wxWindow *parent, const wxPoint &pos, const wxSize &size, const char *value,
                       DocumentEncoding encoding);

    bool ValueBytes(DocumentEncoding encoding, std::string *bytes, wxUniChar *unwritable) const;
    // True once the text differs from what the field showed when it was built.
    bool IsEdited() const;
    // What the field showed when it was built or last saved.
    wxString SavedText() const { return m_builtText; }
    // Shows the saved text again.
    void Revert();
    // After a save: shows the value the param now holds, exactly as a field
    // built from it would, but keeps the window with its caret and focus.
    // The param keeps having a value attribute, or having none.
    void ShowSavedValue(const char *value, DocumentEncoding encoding);
    // After the file changed on disk: keeps what the user typed, which from
    // now on counts as edited against `value`.
    void KeepEditOver(const char *value, DocumentEncoding encoding);

    // What its colour or its taking no typing tells beyond its text; empty
    // when nothing.
    wxString ValueNote() const;
    // The param has no value attribute, so the field takes no typing.
    bool IsWithoutValue() const { return m_withoutValue; }

  private:
    friend void HighlightField(wxWindow *field, bool on);
    void onText(wxCommandEvent &event);
    void NoteEditedState();
    // For a param that has no value attribute: a save cannot store what would
    // be typed here, so the field takes no typing and says why.
    void ShowParamWithoutValue();
    void MarkBlank(bool blank);

    wxString m_builtText; // what the field showed when it was built
    std::string m_valueBytes;
    bool m_withoutValue = false;
    bool m_edited = false; // as last told to the frame
};

// The field of a choice parameter: a read-only list of the options' values.
// An entry is selected only when its bytes equal the value exactly; any other
// value, a case variant of an entry included, shows an empty red field whose
// tooltip gives the value, until the user picks an entry.
class ParameterChoiceField : public wxComboBox
{
  public:
    // `encoding`: the document's, in which the value is shown where it is
    // none of the entries.
    ParameterChoiceField(wxWindow *parent, const wxPoint &pos, const wxSize &size, std::string valueBytes,
                         const wxArrayString &choices, std::vector<std::string> choiceBytes,
                         DocumentEncoding encoding);

    // The value it was built with until the user picks, the picked entry
    // after: bytes of the document either way, so every encoding holds them.
    bool ValueBytes(DocumentEncoding encoding, std::string *bytes, wxUniChar *unwritable) const;
    // True once the user picked an entry whose bytes differ from the value.
    bool IsEdited() const;
    // For a param that has no value attribute: a save could not store a
    // pick, so the list takes none and says why.
    void ShowParamWithoutValue();
    // The value it was built with or last saved, as text, also when it is
    // none of the entries and the box shows nothing.
    wxString SavedText() const;
    // Shows the saved value again.
    void Revert();
    // After a save: the value the param now holds, as a field built from it
    // would show it; the options are the same.
    void ShowSavedValue(std::string valueBytes);
    // After the file changed on disk: keeps the picked entry, which from now
    // on counts as edited against `valueBytes`.
    void KeepEditOver(std::string valueBytes);
    // Picks the entry as the user does.
    void Pick(int entry);
    // The entry the user picked, or wxNOT_FOUND while the field shows its value.
    int PickedEntry() const { return m_picked ? GetSelection() : wxNOT_FOUND; }
    // Whether the pick, made an edit against `valueBytes`, would still be one.
    bool PickDiffersFrom(const std::string &valueBytes) const { return CurrentBytes() != valueBytes; }
    // What the field tells beyond the entry it shows; empty when nothing.
    wxString ValueNote() const;

  private:
    friend void HighlightField(wxWindow *field, bool on);
    void onPick(wxCommandEvent &event);
    void NoteEditedState();
    void ShowValueEntry();
    void ShowNoEntry();
    void MarkOutsideChoices();
    const std::string &CurrentBytes() const;
    bool ShowsValueOutsideChoices() const;

    std::string m_valueBytes;
    std::vector<std::string> m_choiceBytes;
    DocumentEncoding m_encoding;
    bool m_picked = false;
    // The param has no value attribute, so nothing may be picked.
    bool m_withoutValue = false;
    bool m_edited = false; // as last told to the frame
};

// The value of a field as bytes for the document: the bytes it was built with
// while the user has not changed it, else what it shows, in the document's
// encoding. A picked entry gives the bytes of its option. Nothing for a window
// that is no field. False when the encoding cannot hold a character of the
// text: `bytes` is then left as it was, and `unwritable` (optional) receives
// the first such character.
bool FieldValueBytes(wxWindow *field, DocumentEncoding encoding, std::string *bytes,
                     wxUniChar *unwritable = nullptr);

// Whether a window is a field whose value the user has changed.
bool FieldIsEdited(wxWindow *field);

// Makes a field's edit one against `value`, the param's new value attribute
// (null when it has none); see KeepEditOver of either field.
void KeepEditOver(wxWindow *field, const char *value, DocumentEncoding encoding);

// What a field would show as its saved value for `value` read in `encoding`,
// and whether what the user typed or picked differs from it: whether the
// field would still be edited after KeepEditOver with that value.
wxString FieldTextFor(wxWindow *field, const char *value, DocumentEncoding encoding);
bool EditDiffersFrom(wxWindow *field, const char *value, DocumentEncoding encoding);

// What the user typed or picked in a field, for the field that takes its
// place when its page is built again in another encoding: typed text is
// text, the same characters in any encoding, and a pick is of the same
// option, whose bytes every encoding holds.
struct FieldEdit
{
    bool edited = false;
    wxString typed;
    int picked = wxNOT_FOUND;
};
// Not edited for a field the user left alone and for a window that is no field.
FieldEdit EditOf(wxWindow *field);
// Types or picks as the user did; an edit that equals the field's value
// leaves it unedited.
void RedoEdit(wxWindow *field, const FieldEdit &edit);
// Whether the field's tooltip tells why it shows no value (a param without
// value, a choice whose value is none of its entries); the whole value of a
// cut text does not replace such a tooltip.
bool FieldExplainsItsValue(wxWindow *field);

// Tells a screen reader, as the field's description, what a sighted user
// reads beside it and from its colour: its units, "no value" for a blank
// field, that a param without value takes no typing, and the tooltip of a
// choice whose value is none of its entries. The fields call it when their
// value changes (an edit, a pick, a save's reload); the page builder calls
// it once the row is complete, and so does whatever else sets a value.
void DescribeField(wxWindow *field);

// What a field showed when it was built or last saved, and what it shows
// now; empty for a window that is no field.
wxString FieldSavedText(wxWindow *field);
wxString FieldShownText(wxWindow *field);

// Puts back what the field showed when it was built or last saved; nothing
// for a window that is no field.
void RevertField(wxWindow *field);

// Lights a field up for a moment, after the find bar went to it; off, it
// has its own colours again, the red of a blank value included.
void HighlightField(wxWindow *field, bool on);

#endif
