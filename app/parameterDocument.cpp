#include "parameterDocument.h"

namespace
{

// The bytes that count as white space at the end of a value. Bytes of 0x7F
// and above never do, so no byte of a longer UTF-8 character is cut.
const char TRAILING_WHITE_SPACE[] = " \t\n\v\f\r";

struct UntouchedValues
{
    void Row(ElementHandle &param, int)
    {
        const char *value = param.attributeNamed("value");
        StoreValue(param, value ? value : "");
    }
    void GroupEnd(const ElementHandle &, int) {}
};

} // namespace

bool IsBlankValue(const char *value)
{
    return !value || value[0] == '\0' || (value[0] == ' ' && value[1] == '\0');
}

std::string StoredValue(std::string bytes)
{
    bytes.erase(bytes.find_last_not_of(TRAILING_WHITE_SPACE) + 1);
    return bytes.empty() ? std::string(" ") : bytes;
}

void StoreValue(ElementHandle &param, const std::string &bytes)
{
    const std::string value = StoredValue(bytes);
    const char *current = param.attributeNamed("value");
    // Rewriting an equal value would only copy it. A bare value attribute
    // (no text at all) gets the blank value; a missing one stays missing.
    if (!current || value != current)
        param.replaceAttributeValue("value", value.c_str());
}

void StoreUntouchedValues(const ElementHandle &pageElement)
{
    UntouchedValues untouched;
    WalkPage(pageElement, untouched);
}
