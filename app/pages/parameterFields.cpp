#include "parameterFields.h"

#include "accessibility.h"
#include "pageRows.h"
#include "parameterDocument.h"
#include "toolkitText.h"

#include <wx/stattext.h>
#include <gtk/gtk.h>

wxDEFINE_EVENT(EVT_FIELD_EDITED_CHANGED, wxCommandEvent);

namespace
{
// The tooltip of a field whose param has no value attribute.
const char WITHOUT_VALUE_TIP[] = "The file gives this parameter no value.";
// What a screen reader hears of such a field.
const char WITHOUT_VALUE_NOTE[] = "read-only: the file gives this parameter no value";

// What a free parameter's field shows: nothing for a blank value.
wxString ShownText(const char *value, DocumentEncoding encoding)
{
    return IsBlankValue(value) ? wxString() : TextFromBytes(value, encoding);
}

// Whether a text would be saved as the blank value.
bool IsBlankText(const wxString &text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return StoredValue(std::string_view(utf8.data(), utf8.length())) == " ";
}

// The tooltip of a choice whose value is none of its entries.
wxString OutsideChoicesTip(const wxString &value)
{
    return "The file gives \"" + value + "\", which is not one of the choices.";
}

// Sets or clears the red of a field without a value.
void MarkRed(wxWindow *field, bool red)
{
    if (red)
        field->SetBackgroundColour(*wxRED);
    else if (field->UseBgCol())
        field->SetBackgroundColour(wxNullColour);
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
    DescribeField(this);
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
    DescribeField(this);
    NoteEditedState();
}

// The red of a blank value marks the param's value, not the typed text.
void ParameterTextField::KeepEditOver(const char *value, DocumentEncoding encoding)
{
    m_builtText = ShownText(value, encoding);
    MarkBlank(IsBlankValue(value));
    m_valueBytes = BytesOf(value);
    NoteEditedState();
}

void ParameterTextField::MarkBlank(bool blank)
{
    MarkRed(this, blank);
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
    m_withoutValue = true;
    SetEditable(false);
    SetToolTip(WITHOUT_VALUE_TIP);
}

wxString ParameterTextField::ValueNote() const
{
    if (m_withoutValue)
        return WITHOUT_VALUE_NOTE;
    return IsBlankText(GetValue()) ? "no value" : "";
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
    m_picked = false;
    ShowValueEntry();
    DescribeField(this);
    NoteEditedState();
}

// The options are the same, so the pick stays what it was.
void ParameterChoiceField::KeepEditOver(std::string valueBytes)
{
    m_valueBytes = std::move(valueBytes);
    NoteEditedState();
}

wxString ParameterChoiceField::SavedText() const
{
    return TextFromBytes(m_valueBytes.c_str(), m_encoding);
}

void ParameterChoiceField::Revert()
{
    m_picked = false;
    ShowValueEntry();
    DescribeField(this);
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
    MarkRed(this, outside);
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
    DescribeField(this);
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

namespace
{
// Asks `field` as the parameter field it is, text or choice, what both
// kinds answer alike; any other window answers `otherwise`.
template <typename Result, typename Ask>
Result AskParameterField(wxWindow *field, Result otherwise, Ask ask)
{
    if (auto *text = dynamic_cast<ParameterTextField *>(field))
        return ask(*text);
    if (auto *choice = dynamic_cast<ParameterChoiceField *>(field))
        return ask(*choice);
    return otherwise;
}
} // namespace

bool FieldValueBytes(wxWindow *field, DocumentEncoding encoding, std::string *bytes, wxUniChar *unwritable)
{
    return AskParameterField(field, true,
                             [&](const auto &kind) { return kind.ValueBytes(encoding, bytes, unwritable); });
}

bool FieldIsEdited(wxWindow *field)
{
    return AskParameterField(field, false, [](const auto &kind) { return kind.IsEdited(); });
}

void KeepEditOver(wxWindow *field, const char *value, DocumentEncoding encoding)
{
    if (auto *text = dynamic_cast<ParameterTextField *>(field))
        text->KeepEditOver(value, encoding);
    else if (auto *choice = dynamic_cast<ParameterChoiceField *>(field))
        choice->KeepEditOver(BytesOf(value));
    DescribeField(field);
}

wxString FieldTextFor(wxWindow *field, const char *value, DocumentEncoding encoding)
{
    if (dynamic_cast<ParameterChoiceField *>(field))
        return TextFromBytes(BytesOf(value).c_str(), encoding);
    return ShownText(value, encoding);
}

// A pick is compared by its bytes, which read alike in every encoding.
bool EditDiffersFrom(wxWindow *field, const char *value, DocumentEncoding encoding)
{
    if (auto *choice = dynamic_cast<ParameterChoiceField *>(field))
        return choice->PickDiffersFrom(BytesOf(value));
    return FieldShownText(field) != FieldTextFor(field, value, encoding);
}

FieldEdit EditOf(wxWindow *field)
{
    FieldEdit edit;
    edit.edited = FieldIsEdited(field);
    if (!edit.edited)
        return edit;
    if (auto *choice = dynamic_cast<ParameterChoiceField *>(field))
        edit.picked = choice->PickedEntry();
    else
        edit.typed = FieldShownText(field);
    return edit;
}

// Through the field's own events, so that its mark, its tooltip and the
// frame follow as they follow typing.
void RedoEdit(wxWindow *field, const FieldEdit &edit)
{
    if (!edit.edited)
        return;
    if (auto *choice = dynamic_cast<ParameterChoiceField *>(field))
        choice->Pick(edit.picked);
    else if (auto *text = dynamic_cast<ParameterTextField *>(field))
        text->SetValue(edit.typed);
}

bool FieldExplainsItsValue(wxWindow *field)
{
    if (const auto *text = dynamic_cast<const ParameterTextField *>(field))
        return text->IsWithoutValue();
    if (const auto *choice = dynamic_cast<const ParameterChoiceField *>(field))
        return !choice->ValueNote().empty();
    return false;
}

namespace
{
// The text of the row's units label, which follows the field (pageRows.h);
// nothing before the row is complete.
wxString UnitsOf(wxWindow *field)
{
    const auto *units = dynamic_cast<wxStaticText *>(field->GetNextSibling());
    return units ? units->GetLabelText() : wxString();
}

wxString ValueNoteOf(wxWindow *field)
{
    return AskParameterField(field, wxString(), [](const auto &kind) { return kind.ValueNote(); });
}
} // namespace

void DescribeField(wxWindow *field)
{
    wxString description = UnitsOf(field);
    const wxString note = ValueNoteOf(field);
    if (!description.empty() && !note.empty())
        description += ", ";
    SetAccessibleDescription(field, description + note);
}

wxString FieldSavedText(wxWindow *field)
{
    return AskParameterField(field, wxString(), [](const auto &kind) { return kind.SavedText(); });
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
    auto *choice = dynamic_cast<ParameterChoiceField *>(field);
    if (on)
        field->SetBackgroundColour(HIGHLIGHT);
    else if (text)
        text->MarkBlank(IsBlankValue(text->m_valueBytes.c_str()));
    else if (choice)
        choice->MarkOutsideChoices();
    else if (field->UseBgCol())
        field->SetBackgroundColour(wxNullColour);
}
