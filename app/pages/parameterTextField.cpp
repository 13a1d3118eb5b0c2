// The field of a free parameter: one line of text, which keeps the bytes
// the document gave it while the user leaves it alone.
#include "parameterFields.h"

#include "parameterDocument.h"

namespace
{
// Whether a text would be saved as the blank value.
bool IsBlankText(const wxString &text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return StoredValue(std::string_view(utf8.data(), utf8.length())) == " ";
}
} // namespace

ParameterTextField::ParameterTextField(wxWindow *parent, const wxPoint &pos, const wxSize &size,
                                       const char *value, DocumentEncoding encoding)
    : wxTextCtrl(parent, wxID_ANY, FreeValueText(value, encoding), pos, size, 0),
      m_valueBytes(BytesOf(value)), m_encoding(encoding)
{
    // Compare later with what the control really took, not with what it was given.
    m_builtText = GetValue();
    MarkBlank(IsBlankValue(value));
    if (!value)
        ShowParamWithoutValue();
    Bind(wxEVT_TEXT, &ParameterTextField::onText, this);
    OfferRevertInMenu();
}

void ParameterTextField::onText(wxCommandEvent &event)
{
    event.Skip();
    NoteEditedState();
    Describe();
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
    const wxString text = FreeValueText(value, encoding);
    if (GetValue() != text)
    {
        ChangeValue(text);
        m_builtText = GetValue(); // what the control took, as at the build
    }
    else
        m_builtText = text;
    MarkBlank(IsBlankValue(value));
    m_valueBytes = BytesOf(value);
    Describe();
    NoteEditedState();
}

// The red of a blank value marks the param's value, not the typed text.
void ParameterTextField::KeepEditOver(const char *value, DocumentEncoding encoding)
{
    m_builtText = FreeValueText(value, encoding);
    MarkBlank(IsBlankValue(value));
    m_valueBytes = BytesOf(value);
    NoteEditedState();
    Describe();
}

wxString ParameterTextField::TextFor(const char *value, DocumentEncoding encoding) const
{
    return FreeValueText(value, encoding);
}

bool ParameterTextField::EditDiffersFrom(const char *value, DocumentEncoding encoding) const
{
    return GetValue() != TextFor(value, encoding);
}

FieldEdit ParameterTextField::Edit() const
{
    FieldEdit edit;
    edit.edited = IsEdited();
    if (edit.edited)
        edit.typed = GetValue();
    return edit;
}

// Through SetValue, so that the field's mark, its tooltip and the frame
// follow as they follow typing.
void ParameterTextField::Redo(const FieldEdit &edit)
{
    if (edit.edited)
        SetValue(edit.typed);
}

// The saved bytes may be a legacy value that no text gives back: they put the
// field back rather than being typed.
bool ParameterTextField::EditFor(const std::string &saved, const std::string &bytes,
                                 DocumentEncoding encoding, FieldEdit *edit)
{
    *edit = FieldEdit();
    if (bytes == saved)
        return true;
    const wxString text = TextFromBytes(bytes.c_str(), encoding);
    std::string shown;
    if (!BytesFromText(text, encoding, &shown) || shown != bytes)
        return false;
    edit->edited = text != FreeValueText(saved.c_str(), encoding);
    if (edit->edited)
        edit->typed = text;
    return true;
}

bool ParameterTextField::EditForValue(const std::string &bytes, FieldEdit *edit) const
{
    return !m_withoutValue && EditFor(m_valueBytes, bytes, m_encoding, edit);
}

void ParameterTextField::Highlight(bool on)
{
    if (on)
        SetBackgroundColour(HIGHLIGHT);
    else
        MarkBlank(IsBlankValue(m_valueBytes.c_str()));
}

void ParameterTextField::MarkBlank(bool blank)
{
    MarkRed(blank);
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
