// The field of a choice parameter: a read-only list of the options, which
// shows an entry only when it is the value byte for byte.
#include "parameterFields.h"

#include "parameterDocument.h"

namespace
{
// The tooltip of a choice whose value is none of its entries.
wxString OutsideChoicesTip(const wxString &value)
{
    return "The file gives \"" + value + "\", which is not one of the choices.";
}

// The first entry whose bytes are exactly the value's, else wxNOT_FOUND.
int ExactEntry(const std::vector<std::string> &choiceBytes, const std::string &valueBytes)
{
    for (size_t i = 0; i < choiceBytes.size(); ++i)
        if (choiceBytes[i] == valueBytes)
            return static_cast<int>(i);
    return wxNOT_FOUND;
}
} // namespace

// The base is given no value: a read-only combo box selects the first entry
// that matches its value ignoring case, which would show "fast" for "FAST".
ParameterChoiceField::ParameterChoiceField(wxWindow *parent, const wxPoint &pos, const wxSize &size,
                                           std::string valueBytes, const wxArrayString &choices,
                                           std::vector<std::string> choiceBytes, DocumentEncoding encoding)
    : wxComboBox(parent, wxID_ANY, wxEmptyString, pos, size, choices, wxCB_READONLY),
      m_valueBytes(std::move(valueBytes)), m_choiceBytes(std::move(choiceBytes)), m_encoding(encoding)
{
    ShowValueEntry();
    Bind(wxEVT_COMBOBOX, &ParameterChoiceField::onPick, this);
    OfferRevertInMenu();
}

void ParameterChoiceField::ShowSavedValue(const char *value, DocumentEncoding)
{
    m_valueBytes = BytesOf(value);
    m_picked = false;
    ShowValueEntry();
    Describe();
    NoteEditedState();
}

// The options are the same, so the pick stays what it was.
void ParameterChoiceField::KeepEditOver(const char *value, DocumentEncoding)
{
    m_valueBytes = BytesOf(value);
    NoteEditedState();
    Describe();
}

wxString ParameterChoiceField::TextFor(const char *value, DocumentEncoding encoding) const
{
    return TextFromBytes(BytesOf(value).c_str(), encoding);
}

bool ParameterChoiceField::EditDiffersFrom(const char *value, DocumentEncoding) const
{
    return CurrentBytes() != BytesOf(value);
}

FieldEdit ParameterChoiceField::Edit() const
{
    FieldEdit edit;
    edit.edited = IsEdited();
    if (edit.edited)
        edit.picked = GetSelection();
    return edit;
}

// Through the pick's event, so that whatever follows a pick follows this one.
void ParameterChoiceField::Redo(const FieldEdit &edit)
{
    if (edit.edited)
        Pick(edit.picked);
}

wxString ParameterChoiceField::SavedText() const
{
    return TextFromBytes(m_valueBytes.c_str(), m_encoding);
}

void ParameterChoiceField::Revert()
{
    m_picked = false;
    ShowValueEntry();
    Describe();
    NoteEditedState();
}

void ParameterChoiceField::ShowValueEntry()
{
    const int entry = ExactEntry(m_choiceBytes, m_valueBytes);
    if (entry == wxNOT_FOUND)
        ShowNoEntry();
    else if (GetSelection() != entry)
        SetSelection(entry);
    MarkOutsideChoices();
}

bool ParameterChoiceField::ShowsValueOutsideChoices() const
{
    return !m_withoutValue && !m_picked && ExactEntry(m_choiceBytes, m_valueBytes) == wxNOT_FOUND;
}

// An empty box would hide the value: it shows red, as a blank field does,
// and its tooltip gives the value. A tooltip of another kind (a cut entry's
// whole text) is left to its owner.
void ParameterChoiceField::MarkOutsideChoices()
{
    const bool outside = ShowsValueOutsideChoices();
    const wxString tip = OutsideChoicesTip(TextFromBytes(m_valueBytes.c_str(), m_encoding));
    MarkRed(outside);
    if (outside)
        SetToolTip(tip);
    else if (GetToolTipText() == tip)
        UnsetToolTip();
}

wxString ParameterChoiceField::ValueNote() const
{
    if (m_withoutValue)
        return WITHOUT_VALUE_NOTE;
    if (!ShowsValueOutsideChoices())
        return wxString();
    return OutsideChoicesTip(TextFromBytes(m_valueBytes.c_str(), m_encoding));
}

// An empty value may already have selected an empty entry. Deselecting alone
// leaves the entry's text in the box, and setting the value of a read-only
// box searches the list again; writing the box's text directly clears both.
void ParameterChoiceField::ShowNoEntry()
{
    // Already so (a new box, or a save that kept the value): nothing to redo.
    if (GetSelection() == wxNOT_FOUND && GetValue().empty())
        return;
    SetSelection(wxNOT_FOUND);
    ChangeValue(wxEmptyString);
}

void ParameterChoiceField::ShowParamWithoutValue()
{
    m_withoutValue = true;
    Disable();
    MarkOutsideChoices();
    SetToolTip(WITHOUT_VALUE_TIP);
}

void ParameterChoiceField::onPick(wxCommandEvent &event)
{
    event.Skip();
    m_picked = true;
    MarkOutsideChoices();
    Describe();
    NoteEditedState();
}

// With the event that a pick sends, so that whatever follows a pick (the
// tooltip of a cut entry) follows this one too.
void ParameterChoiceField::Pick(int entry)
{
    SetSelection(entry);
    wxCommandEvent event(wxEVT_COMBOBOX, GetId());
    event.SetEventObject(this);
    event.SetInt(entry);
    event.SetString(GetString(entry));
    ProcessWindowEvent(event);
}

const std::string &ParameterChoiceField::CurrentBytes() const
{
    const int selection = GetSelection();
    if (!m_picked || selection < 0 || static_cast<size_t>(selection) >= m_choiceBytes.size())
        return m_valueBytes;
    return m_choiceBytes[selection];
}

bool ParameterChoiceField::ValueBytes(DocumentEncoding, std::string *bytes, wxUniChar *) const
{
    *bytes = CurrentBytes();
    return true;
}

bool ParameterChoiceField::IsEdited() const
{
    return CurrentBytes() != m_valueBytes;
}

bool ParameterChoiceField::EditFor(const std::vector<std::string> &choiceBytes, const std::string &saved,
                                   const std::string &bytes, FieldEdit *edit)
{
    *edit = FieldEdit();
    if (bytes == saved)
        return true;
    edit->picked = ExactEntry(choiceBytes, bytes);
    edit->edited = edit->picked != wxNOT_FOUND;
    return edit->edited;
}

bool ParameterChoiceField::EditForValue(const std::string &bytes, FieldEdit *edit) const
{
    return !m_withoutValue && EditFor(m_choiceBytes, m_valueBytes, bytes, edit);
}

void ParameterChoiceField::Highlight(bool on)
{
    if (on)
        SetBackgroundColour(HIGHLIGHT);
    else
        MarkOutsideChoices();
}
