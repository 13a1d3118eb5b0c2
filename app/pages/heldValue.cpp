// A value held for a page never built, read as its field would read it.
#include "heldValue.h"

#include "parameterDocument.h"
#include "toolkitText.h"

#include <vector>

bool HeldValue::For(const ElementHandle &param, const std::string &saved, const std::string &bytes,
                    DocumentEncoding encoding, HeldValue *held)
{
    if (!FieldValueOf(param))
        return false;
    const std::vector<std::string> choices = OptionValuesOf(param);
    held->m_saved = saved;
    held->m_choice = !choices.empty();
    if (!held->m_choice)
        return ParameterTextField::EditFor(saved, bytes, encoding, &held->m_edit);
    if (!ParameterChoiceField::EditFor(choices, saved, bytes, &held->m_edit))
        return false;
    if (held->m_edit.edited)
        held->m_pickedBytes = choices[held->m_edit.picked];
    return true;
}

wxString HeldValue::SavedText(DocumentEncoding encoding) const
{
    return m_choice ? TextFromBytes(m_saved.c_str(), encoding) : FreeValueText(m_saved.c_str(), encoding);
}

wxString HeldValue::ShownText(DocumentEncoding encoding) const
{
    return m_choice ? TextFromBytes(m_pickedBytes.c_str(), encoding) : m_edit.typed;
}

bool HeldValue::ValueBytes(DocumentEncoding encoding, std::string *bytes, wxUniChar *unwritable) const
{
    if (!m_choice)
        return BytesFromText(m_edit.typed, encoding, bytes, unwritable);
    *bytes = m_pickedBytes;
    return true;
}

wxString HeldValue::TextFor(const char *value, DocumentEncoding encoding) const
{
    return m_choice ? TextFromBytes(BytesOf(value).c_str(), encoding) : FreeValueText(value, encoding);
}

// A pick is compared by its bytes, which read alike in every encoding.
bool HeldValue::DiffersFrom(const char *value, DocumentEncoding encoding) const
{
    return m_choice ? m_pickedBytes != BytesOf(value) : m_edit.typed != FreeValueText(value, encoding);
}

void HeldValue::KeepOver(const char *value, DocumentEncoding encoding)
{
    m_saved = BytesOf(value);
    m_edit.edited = DiffersFrom(value, encoding);
}
