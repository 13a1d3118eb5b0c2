#include "parameterFields.h"

#include "textEncoding.h"

ParameterTextField::ParameterTextField(wxWindow *parent, const wxPoint &pos, const wxSize &size,
                                       const wxString &text, std::string valueBytes)
    : wxTextCtrl(parent, wxID_ANY, text, pos, size, 0), m_valueBytes(std::move(valueBytes))
{
    // Compare later with what the control really took, not with what it was given.
    m_builtText = GetValue();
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

ParameterChoiceField::ParameterChoiceField(wxWindow *parent, const wxPoint &pos, const wxSize &size,
                                           const wxString &text, std::string valueBytes,
                                           const wxArrayString &choices, std::vector<std::string> choiceBytes)
    : wxComboBox(parent, wxID_ANY, text, pos, size, choices, wxCB_READONLY),
      m_valueBytes(std::move(valueBytes)), m_choiceBytes(std::move(choiceBytes))
{
    m_builtSelection = GetSelection();
}

bool ParameterChoiceField::ValueBytes(DocumentEncoding encoding, std::string *bytes,
                                      wxUniChar *unwritable) const
{
    const int selection = GetSelection();
    if (selection == m_builtSelection)
        *bytes = m_valueBytes;
    else if (selection >= 0 && static_cast<size_t>(selection) < m_choiceBytes.size())
        *bytes = m_choiceBytes[selection];
    else
        return BytesFromText(GetValue(), encoding, bytes, unwritable);
    return true;
}

namespace
{
bool ValueBytesOf(wxWindow *field, DocumentEncoding encoding, std::string *bytes, wxUniChar *unwritable)
{
    if (const auto *text = dynamic_cast<const ParameterTextField *>(field))
        return text->ValueBytes(encoding, bytes, unwritable);
    if (const auto *choice = dynamic_cast<const ParameterChoiceField *>(field))
        return choice->ValueBytes(encoding, bytes, unwritable);
    return true;
}
} // namespace

std::string FieldValueBytes(wxWindow *field, DocumentEncoding encoding)
{
    std::string bytes;
    ValueBytesOf(field, encoding, &bytes, nullptr);
    return bytes;
}

bool FieldValueWritable(wxWindow *field, DocumentEncoding encoding, wxUniChar *unwritable)
{
    std::string bytes;
    return ValueBytesOf(field, encoding, &bytes, unwritable);
}
