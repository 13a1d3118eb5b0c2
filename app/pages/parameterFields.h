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
#include "xmlParser.h"

// Sent by a field, upwards to its frame, when it becomes edited or stops
// being edited (typed, picked, reverted or saved). GetInt() is 1 when it is
// now edited; the event object is the field.
wxDECLARE_EVENT(EVT_FIELD_EDITED_CHANGED, wxCommandEvent);
// Sent by a field, upwards, when the user chose its "Revert to Saved Value":
// GetInt() is 0 just before it reverts and 1 just after.
wxDECLARE_EVENT(EVT_FIELD_REVERTING, wxCommandEvent);

// What the user typed or picked in a field, for the field that takes its
// place when its page is built again in another encoding, or for a page never
// built: typed text is text, the same characters in any encoding, and a pick
// is of the same option, whose bytes every encoding holds.
struct FieldEdit
{
    bool edited = false;
    wxString typed;
    int picked = wxNOT_FOUND;
};

// What the page book asks of a parameter's field, of either kind.
class ParameterField
{
  public:
    virtual ~ParameterField() = default;

    // The field's own window: the text control or the combo box.
    virtual wxWindow *Window() = 0;

    // The value as bytes for the document: the bytes it was built with while
    // the user has not changed it, else what it shows, in `encoding`. A
    // picked entry gives the bytes of its option. False when the encoding
    // cannot hold a character of the text: `bytes` is then left as it was,
    // and `unwritable` (optional) receives the first such character.
    virtual bool ValueBytes(DocumentEncoding encoding, std::string *bytes,
                            wxUniChar *unwritable = nullptr) const = 0;
    // Whether the user has changed the value.
    virtual bool IsEdited() const = 0;
    // What the field showed when it was built or last saved, and what it
    // shows now.
    virtual wxString SavedText() const = 0;
    virtual wxString ShownText() const = 0;

    // Puts back what the field showed when it was built or last saved.
    virtual void Revert() = 0;
    // After a save: shows the value the param now holds (null when it has
    // none), exactly as a field built from it would, but keeps the window.
    virtual void ShowSavedValue(const char *value, DocumentEncoding encoding) = 0;
    // After the file changed on disk: keeps what the user typed or picked,
    // which from now on counts as edited against `value`, the param's new
    // value attribute (null when it has none).
    virtual void KeepEditOver(const char *value, DocumentEncoding encoding) = 0;
    // What the field would show as its saved value for `value` read in
    // `encoding`, and whether what the user typed or picked differs from it:
    // whether the field would still be edited after KeepEditOver with it.
    virtual wxString TextFor(const char *value, DocumentEncoding encoding) const = 0;
    virtual bool EditDiffersFrom(const char *value, DocumentEncoding encoding) const = 0;

    // What the user typed or picked; not edited for a field left alone.
    virtual FieldEdit Edit() const = 0;
    // Types or picks as the user did, through the field's own events; an
    // edit that equals the field's value leaves it unedited.
    virtual void Redo(const FieldEdit &edit) = 0;
    // Takes the document's `bytes` as the user would type them or pick
    // them, through the field's own events (see EditFor of either field);
    // the saved value puts the field back. False, and nothing changes, when
    // no typing or pick gives them, or the param has no value attribute.
    bool TakeValue(const std::string &bytes);

    // Whether the field's tooltip tells why it shows no value (a param
    // without value, a choice whose value is none of its entries); the whole
    // value of a cut text does not replace such a tooltip.
    virtual bool ExplainsItsValue() const = 0;
    // What its colour or its taking no typing tells beyond its text; empty
    // when nothing.
    virtual wxString ValueNote() const = 0;
    // Lights the field up for a moment, after the find bar went to it; off,
    // it has its own colours again, the red of a blank value included.
    virtual void Highlight(bool on) = 0;

    // Tells a screen reader, as the field's description, what a sighted user
    // reads beside it and from its colour: its units, "no value" for a blank
    // field, that a param without value takes no typing, and the tooltip of
    // a choice whose value is none of its entries. The fields call it when
    // their value changes (an edit, a pick, a save's reload); the page
    // builder calls it once the row is complete, and so does whatever else
    // sets a value.
    void Describe();

  protected:
    // What taking `bytes` makes of the field (EditFor); false when nothing
    // can be taken.
    virtual bool EditForValue(const std::string &bytes, FieldEdit *edit) const = 0;

    // The tooltip of a field whose param has no value attribute, and what a
    // screen reader hears of it.
    static const char WITHOUT_VALUE_TIP[];
    static const char WITHOUT_VALUE_NOTE[];
    // The colour of a field lit up.
    static const wxColour HIGHLIGHT;

    // Tells the frame, once per change, that the field became edited or
    // stopped being edited. Comparing costs one string comparison a
    // keystroke; only a change goes further.
    void NoteEditedState();
    // Sets or clears the red of a field without a value.
    void MarkRed(bool red);
    // The field's entry offers "Revert to Saved Value" in its menu.
    void OfferRevertInMenu();

  private:
    bool m_toldEdited = false; // as last told to the frame
};

// The field of a window, or null for a window that is no field.
ParameterField *FieldOf(wxWindow *window);

// What a free parameter's field shows for `value`: nothing for a blank value.
wxString FreeValueText(const char *value, DocumentEncoding encoding);


// The field of a free parameter: one line of text. A blank value (see
// parameterDocument.h) shows as an empty red field; a param without a value
// gives a field that takes no typing.
class ParameterTextField : public wxTextCtrl, public ParameterField
{
  public:
    // `value` is the param's value attribute, null when it has none.
    ParameterTextField(wxWindow *parent, const wxPoint &pos, const wxSize &size, const char *value,
                       DocumentEncoding encoding);

    // What taking `bytes` as its value (TakeValue) makes of a field whose
    // saved value is `saved`: no edit for the saved bytes or for bytes that
    // show as its text, else that text typed. False for bytes that no text
    // gives (no valid text in `encoding`).
    static bool EditFor(const std::string &saved, const std::string &bytes, DocumentEncoding encoding,
                        FieldEdit *edit);

    wxWindow *Window() override { return this; }
    bool ValueBytes(DocumentEncoding encoding, std::string *bytes,
                    wxUniChar *unwritable = nullptr) const override;
    // True once the text differs from what the field showed when it was built.
    bool IsEdited() const override;
    wxString SavedText() const override { return m_builtText; }
    wxString ShownText() const override { return GetValue(); }
    void Revert() override;
    // The param keeps having a value attribute, or having none.
    void ShowSavedValue(const char *value, DocumentEncoding encoding) override;
    void KeepEditOver(const char *value, DocumentEncoding encoding) override;
    wxString TextFor(const char *value, DocumentEncoding encoding) const override;
    bool EditDiffersFrom(const char *value, DocumentEncoding encoding) const override;
    FieldEdit Edit() const override;
    void Redo(const FieldEdit &edit) override;
    bool ExplainsItsValue() const override { return m_withoutValue; }
    wxString ValueNote() const override;
    void Highlight(bool on) override;

  private:
    bool EditForValue(const std::string &bytes, FieldEdit *edit) const override;
    void onText(wxCommandEvent &event);
    // For a param that has no value attribute: a save cannot store what would
    // be typed here, so the field takes no typing and says why.
    void ShowParamWithoutValue();
    void MarkBlank(bool blank);

    wxString m_builtText; // what the field showed when it was built
    std::string m_valueBytes;
    DocumentEncoding m_encoding;
    bool m_withoutValue = false;
};

// The field of a choice parameter: a read-only list of the options' values.
// An entry is selected only when its bytes equal the value exactly; any other
// value, a case variant of an entry included, shows an empty red field whose
// tooltip gives the value, until the user picks an entry.
class ParameterChoiceField : public wxComboBox, public ParameterField
{
  public:
    // `encoding`: the document's, in which the value is shown where it is
    // none of the entries.
    ParameterChoiceField(wxWindow *parent, const wxPoint &pos, const wxSize &size, std::string valueBytes,
                         const wxArrayString &choices, std::vector<std::string> choiceBytes,
                         DocumentEncoding encoding);

    // What taking `bytes` as its value (TakeValue) makes of a field with
    // these options whose saved value is `saved`: no edit for the saved
    // bytes, else a pick of the first option that has exactly these bytes.
    // False for bytes that are no option's: no pick gives them.
    static bool EditFor(const std::vector<std::string> &choiceBytes, const std::string &saved,
                        const std::string &bytes, FieldEdit *edit);

    wxWindow *Window() override { return this; }
    // The value it was built with until the user picks, the picked entry
    // after: bytes of the document either way, so every encoding holds them.
    bool ValueBytes(DocumentEncoding encoding, std::string *bytes,
                    wxUniChar *unwritable = nullptr) const override;
    // True once the user picked an entry whose bytes differ from the value.
    bool IsEdited() const override;
    // For a param that has no value attribute: a save could not store a
    // pick, so the list takes none and says why.
    void ShowParamWithoutValue();
    // The value it was built with or last saved, as text, also when it is
    // none of the entries and the box shows nothing.
    wxString SavedText() const override;
    wxString ShownText() const override { return GetValue(); }
    void Revert() override;
    // The options are the same.
    void ShowSavedValue(const char *value, DocumentEncoding encoding) override;
    void KeepEditOver(const char *value, DocumentEncoding encoding) override;
    wxString TextFor(const char *value, DocumentEncoding encoding) const override;
    // A pick is compared by its bytes, which read alike in every encoding.
    bool EditDiffersFrom(const char *value, DocumentEncoding encoding) const override;
    FieldEdit Edit() const override;
    void Redo(const FieldEdit &edit) override;
    bool ExplainsItsValue() const override { return !ValueNote().empty(); }
    // What the field tells beyond the entry it shows; empty when nothing.
    wxString ValueNote() const override;
    void Highlight(bool on) override;

    // Picks the entry as the user does.
    void Pick(int entry);

  private:
    bool EditForValue(const std::string &bytes, FieldEdit *edit) const override;
    void onPick(wxCommandEvent &event);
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
};

#endif
