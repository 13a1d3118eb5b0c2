/*
 * Compares the rows of two page elements, and brings parameter values into the form in which they
 * are stored. SameRows descends from groups to params to options and stops at the first
 * difference; it ignores the text of the values, so pages that differ only there count as the
 * same. StoreValue passes bytes through StoredValue and writes the result only if it changes
 * something; StoreUntouchedValues does this for a whole page from the document's own values,
 * without reading a field.
 */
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

bool SameAttribute(const ElementHandle &a, const ElementHandle &b, const char *name)
{
    return BytesOf(a.attributeNamed(name)) == BytesOf(b.attributeNamed(name));
}

bool SameOptions(const ElementHandle &param, const ElementHandle &otherParam)
{
    int cursor = 0, otherCursor = 0;
    for (;;)
    {
        const ElementHandle option = param.childNamed("option", &cursor);
        const ElementHandle otherOption = otherParam.childNamed("option", &otherCursor);
        // Lists of different length differ: when the shorter one ends, only one of the two handles
        // is null.
        if (option.isNull() || otherOption.isNull())
            return option.isNull() && otherOption.isNull();
        if (!SameAttribute(option, otherOption, "value"))
            return false;
    }
}

bool SameRow(const ElementHandle &param, const ElementHandle &otherParam)
{
    // Of the value, only its presence counts: "5" matches "7", but not a param without a value
    // attribute.
    return SameAttribute(param, otherParam, "name") && SameAttribute(param, otherParam, "units") &&
           !param.attributeNamed("value") == !otherParam.attributeNamed("value") &&
           SameOptions(param, otherParam);
}

bool SameGroupRows(const ElementHandle &group, const ElementHandle &otherGroup)
{
    if (BytesOf(group.elementName()) != BytesOf(otherGroup.elementName()))
        return false;
    int cursor = 0, otherCursor = 0;
    for (;;)
    {
        const ElementHandle param = group.childNamed("param", &cursor);
        const ElementHandle otherParam = otherGroup.childNamed("param", &otherCursor);
        if (param.isNull() || otherParam.isNull())
            return param.isNull() && otherParam.isNull();
        if (!SameRow(param, otherParam))
            return false;
    }
}

} // namespace

bool SameRows(const ElementHandle &pageElement, const ElementHandle &otherPageElement)
{
    for (int j = 0;; ++j)
    {
        const ElementHandle group = pageElement.childAt(j);
        const ElementHandle otherGroup = otherPageElement.childAt(j);
        if (group.isNull() || otherGroup.isNull())
            return group.isNull() && otherGroup.isNull();
        if (!SameGroupRows(group, otherGroup))
            return false;
    }
}

bool IsBlankValue(const char *value)
{
    // Two spaces are not blank here, though StoredValue turns them into the single space that is.
    return !value || value[0] == '\0' || (value[0] == ' ' && value[1] == '\0');
}

std::string StoredValue(std::string bytes)
{
    // In "5 \t" the last byte to keep is at 0, so erasing from 1 leaves "5". With nothing but
    // white space, npos + 1 wraps to 0 and the whole text goes.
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
