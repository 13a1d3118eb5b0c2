#include "parameterFields.h"

#include "textEncoding.h"

ParameterTextField::ParameterTextField(wxWindow *parent, const wxPoint &pos, const wxSize &size,
                                       const wxString &text, std::string valueBytes)
    : wxTextCtrl(parent, wxID_ANY, text, pos, size, 0), m_valueBytes(std::move(valueBytes))
{
    // Compare later with what the control really took, not with what it was given.
    m_builtText = GetValue();
}

std::string ParameterTextField::ValueBytes() const
{
    const wxString text = GetValue();
    return text == m_builtText ? m_valueBytes : BytesFromText(text);
}

ParameterChoiceField::ParameterChoiceField(wxWindow *parent, const wxPoint &pos, const wxSize &size,
                                           const wxString &text, std::string valueBytes,
                                           const wxArrayString &choices, std::vector<std::string> choiceBytes)
    : wxComboBox(parent, wxID_ANY, text, pos, size, choices, wxCB_READONLY),
      m_valueBytes(std::move(valueBytes)), m_choiceBytes(std::move(choiceBytes))
{
    m_builtSelection = GetSelection();
}

std::string ParameterChoiceField::ValueBytes() const
{
    const int selection = GetSelection();
    if (selection == m_builtSelection)
        return m_valueBytes;
    if (selection >= 0 && static_cast<size_t>(selection) < m_choiceBytes.size())
        return m_choiceBytes[selection];
    return BytesFromText(GetValue());
}

std::string FieldValueBytes(wxWindow *field)
{
    if (const auto *text = dynamic_cast<const ParameterTextField *>(field))
        return text->ValueBytes();
    if (const auto *choice = dynamic_cast<const ParameterChoiceField *>(field))
        return choice->ValueBytes();
    return std::string();
}
