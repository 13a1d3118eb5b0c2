#include "parameterFields.h"

#include "parameterDocument.h"
#include "toolkitText.h"

#include <gtk/gtk.h>

wxDEFINE_EVENT(EVT_FIELD_EDITED_CHANGED, wxCommandEvent);

namespace
{
// What a free parameter's field shows: nothing for a blank value.
wxString ShownText(const char *value, DocumentEncoding encoding)
{
    return IsBlankValue(value) ? wxString() : TextFromBytes(value, encoding);
}

// Tells the frame, once per change, that a field became edited or stopped
// being edited. Comparing costs one string comparison a keystroke; only a
// change goes further.
void TellEditedState(wxWindow *field, bool edited, bool *told)
{
    if (edited == *told)
        return;
    *told = edited;
    wxCommandEvent event(EVT_FIELD_EDITED_CHANGED, field->GetId());
    event.SetEventObject(field);
    event.SetInt(edited);
    field->ProcessWindowEvent(event);
}

void RevertFromPopup(GtkMenuItem *, gpointer field)
{
    RevertField(static_cast<wxWindow *>(field));
}

// GTK builds an entry's menu anew each time it opens it, by the right
// button, Shift+F10 or the menu key; the revert goes below its own items.
void AddRevertItem(GtkEntry *, GtkWidget *popup, gpointer field)
{
    if (!GTK_IS_MENU_SHELL(popup))
        return;
    GtkWidget *separator = gtk_separator_menu_item_new();
    GtkWidget *item = gtk_menu_item_new_with_label("Revert to Saved Value");
    gtk_widget_set_sensitive(item, FieldIsEdited(static_cast<wxWindow *>(field)));
    g_signal_connect(item, "activate", G_CALLBACK(RevertFromPopup), field);
    gtk_menu_shell_append(GTK_MENU_SHELL(popup), separator);
    gtk_menu_shell_append(GTK_MENU_SHELL(popup), item);
    gtk_widget_show(separator);
    gtk_widget_show(item);
}

// The entry is the field's own widget, or the one inside a choice's box;
// both live exactly as long as the field.
void OfferRevertInMenu(wxWindow *field)
{
    GtkWidget *widget = field->GetHandle();
    if (GTK_IS_COMBO_BOX(widget))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    if (GTK_IS_ENTRY(widget))
        g_signal_connect(widget, "populate-popup", G_CALLBACK(AddRevertItem), field);
}
} // namespace

ParameterTextField::ParameterTextField(wxWindow *parent, const wxPoint &pos, const wxSize &size,
                                       const char *value, DocumentEncoding encoding)
    : wxTextCtrl(parent, wxID_ANY, ShownText(value, encoding), pos, size, 0), m_valueBytes(BytesOf(value))
{
    // Compare later with what the control really took, not with what it was given.
    m_builtText = GetValue();
    MarkBlank(IsBlankValue(value));
    if (!value)
        ShowParamWithoutValue();
    Bind(wxEVT_TEXT, &ParameterTextField::onText, this);
    OfferRevertInMenu(this);
}

void ParameterTextField::onText(wxCommandEvent &event)
{
    event.Skip();
    NoteEditedState();
}

void ParameterTextField::NoteEditedState()
{
    TellEditedState(this, IsEdited(), &m_edited);
}

// Through SetValue, so that whatever follows a typed text (the tooltip of a
// cut value, the edited mark) follows this one too.
void ParameterTextField::Revert()
{
    if (IsEdited())
        SetValue(m_builtText);
}

// Only what differs is set: the caret stays where the user left it, and an
// unchanged colour is not styled again.
void ParameterTextField::ShowSavedValue(const char *value, DocumentEncoding encoding)
{
    const wxString text = ShownText(value, encoding);
    if (GetValue() != text)
    {
        ChangeValue(text);
        m_builtText = GetValue(); // what the control took, as at the build
    }
    else
        m_builtText = text;
    MarkBlank(IsBlankValue(value));
    m_valueBytes = BytesOf(value);
    NoteEditedState();
}

void ParameterTextField::MarkBlank(bool blank)
{
    if (blank)
        SetBackgroundColour(*wxRED);
    else if (UseBgCol())
        SetBackgroundColour(wxNullColour);
}

bool ParameterTextField::ValueBytes(DocumentEncoding encoding, std::string *bytes,
                                    wxUniChar *unwritable) const
{
    const wxString text = GetValue();
    if (text != m_builtText)
        return BytesFromText(text, encoding, bytes, unwritable);
    *bytes = m_valueBytes;
    return true;
}

bool ParameterTextField::IsEdited() const
{
    return GetValue() != m_builtText;
}

void ParameterTextField::ShowParamWithoutValue()
{
    SetEditable(false);
    SetToolTip("The file gives this parameter no value.");
}

namespace
{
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
    OfferRevertInMenu(this);
}

void ParameterChoiceField::ShowSavedValue(std::string valueBytes)
{
    m_valueBytes = std::move(valueBytes);
    ShowValueEntry();
    m_picked = false;
    NoteEditedState();
}

wxString ParameterChoiceField::SavedText() const
{
    return TextFromBytes(m_valueBytes.c_str(), m_encoding);
}

void ParameterChoiceField::Revert()
{
    ShowValueEntry();
    m_picked = false;
    NoteEditedState();
}

void ParameterChoiceField::NoteEditedState()
{
    TellEditedState(this, IsEdited(), &m_edited);
}

void ParameterChoiceField::ShowValueEntry()
{
    const int entry = ExactEntry(m_choiceBytes, m_valueBytes);
    if (entry == wxNOT_FOUND)
        ShowNoEntry();
    else if (GetSelection() != entry)
        SetSelection(entry);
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

void ParameterChoiceField::onPick(wxCommandEvent &event)
{
    m_picked = true;
    event.Skip();
    NoteEditedState();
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

bool FieldValueBytes(wxWindow *field, DocumentEncoding encoding, std::string *bytes, wxUniChar *unwritable)
{
    if (const auto *text = dynamic_cast<const ParameterTextField *>(field))
        return text->ValueBytes(encoding, bytes, unwritable);
    if (const auto *choice = dynamic_cast<const ParameterChoiceField *>(field))
        return choice->ValueBytes(encoding, bytes, unwritable);
    return true;
}

bool FieldIsEdited(wxWindow *field)
{
    if (const auto *text = dynamic_cast<const ParameterTextField *>(field))
        return text->IsEdited();
    if (const auto *choice = dynamic_cast<const ParameterChoiceField *>(field))
        return choice->IsEdited();
    return false;
}

wxString FieldSavedText(wxWindow *field)
{
    if (const auto *text = dynamic_cast<const ParameterTextField *>(field))
        return text->SavedText();
    if (const auto *choice = dynamic_cast<const ParameterChoiceField *>(field))
        return choice->SavedText();
    return wxString();
}

wxString FieldShownText(wxWindow *field)
{
    if (const auto *entry = dynamic_cast<const wxTextEntry *>(field))
        return entry->GetValue();
    return wxString();
}

void RevertField(wxWindow *field)
{
    if (auto *text = dynamic_cast<ParameterTextField *>(field))
        text->Revert();
    else if (auto *choice = dynamic_cast<ParameterChoiceField *>(field))
        choice->Revert();
}

void HighlightField(wxWindow *field, bool on)
{
    static const wxColour HIGHLIGHT(255, 221, 120);
    auto *text = dynamic_cast<ParameterTextField *>(field);
    if (on)
        field->SetBackgroundColour(HIGHLIGHT);
    else if (text)
        text->MarkBlank(IsBlankValue(text->m_valueBytes.c_str()));
    else if (field->UseBgCol())
        field->SetBackgroundColour(wxNullColour);
}
