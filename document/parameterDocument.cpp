#include "parameterDocument.h"

#include <strings.h>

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
        stored = StoreValue(param, value ? value : "") && stored;
    }
    void GroupEnd(const ElementHandle &, int) {}

    bool stored = true;
};

bool IsParam(const ElementHandle &element)
{
    const char *name = element.elementName();
    return name && strcasecmp(name, "param") == 0;
}

// The first param below `element`, not counting the element itself.
ElementHandle FirstParamBelow(const ElementHandle &element)
{
    for (int i = 0;; ++i)
    {
        const ElementHandle child = element.childAt(i);
        if (child.isNull())
            return child;
        if (IsParam(child))
            return child;
        const ElementHandle below = FirstParamBelow(child);
        if (!below.isNull())
            return below;
    }
}

// The first hidden param of a page: one that stands on it, or one below a
// row or below another element of a group.
ElementHandle FirstHiddenOnPage(const ElementHandle &pageElement, HiddenParameterPlace *place)
{
    for (int j = 0;; ++j)
    {
        const ElementHandle child = pageElement.childAt(j);
        if (child.isNull())
            return child;
        if (IsParam(child))
        {
            *place = HiddenParameterPlace::OutsideGroup;
            return child;
        }
        for (int k = 0;; ++k)
        {
            const ElementHandle member = child.childAt(k);
            if (member.isNull())
                break;
            const ElementHandle below = FirstParamBelow(member);
            if (!below.isNull())
            {
                *place = HiddenParameterPlace::DeeperThanGroup;
                return below;
            }
        }
    }
}

bool SameAttribute(const ElementHandle &a, const ElementHandle &b, const char *name)
{
    return BytesOf(a.attributeNamed(name)) == BytesOf(b.attributeNamed(name));
}

bool SameName(const ElementHandle &a, const ElementHandle &b)
{
    return BytesOf(a.elementName()) == BytesOf(b.elementName());
}

// The next child of `name`, or the next child of any name when `name` is null.
ElementHandle NextChild(const ElementHandle &parent, const char *name, int *cursor)
{
    return name ? parent.childNamed(name, cursor) : parent.childAt((*cursor)++);
}

// Whether two elements have as many children of `name` (of any name when it
// is null), and `same` holds for each pair in order.
template <typename Same>
bool SameChildren(const ElementHandle &a, const ElementHandle &b, const char *name, Same same)
{
    int cursor = 0, otherCursor = 0;
    for (;;)
    {
        const ElementHandle child = NextChild(a, name, &cursor);
        const ElementHandle otherChild = NextChild(b, name, &otherCursor);
        if (child.isNull() || otherChild.isNull())
            return child.isNull() && otherChild.isNull();
        if (!same(child, otherChild))
            return false;
    }
}

bool SameOption(const ElementHandle &option, const ElementHandle &otherOption)
{
    return SameAttribute(option, otherOption, "value");
}

bool SameRow(const ElementHandle &param, const ElementHandle &otherParam)
{
    return SameAttribute(param, otherParam, "name") && SameAttribute(param, otherParam, "units") &&
           param.hasAttribute("value") == otherParam.hasAttribute("value") &&
           SameChildren(param, otherParam, "option", SameOption);
}

bool SameGroupRows(const ElementHandle &group, const ElementHandle &otherGroup)
{
    return SameName(group, otherGroup) && SameChildren(group, otherGroup, "param", SameRow);
}

} // namespace

std::vector<std::string> OptionValuesOf(const ElementHandle &param)
{
    std::vector<std::string> values;
    int cursor = 0;
    for (ElementHandle option = param.childNamed("option", &cursor); !option.isNull();
         option = param.childNamed("option", &cursor))
        values.push_back(BytesOf(option.attributeNamed("value")));
    return values;
}

std::vector<std::string> PageNames(const ElementHandle &document)
{
    std::vector<std::string> names;
    for (int i = 0;; ++i)
    {
        const ElementHandle page = document.childAt(i);
        if (page.isNull())
            return names;
        names.push_back(BytesOf(page.elementName()));
    }
}

bool SameRows(const ElementHandle &pageElement, const ElementHandle &otherPageElement)
{
    return SameChildren(pageElement, otherPageElement, nullptr, SameGroupRows);
}

ElementHandle FirstHiddenParameter(const ElementHandle &document, HiddenParameterPlace *place)
{
    *place = HiddenParameterPlace::None;
    for (int i = 0;; ++i)
    {
        const ElementHandle pageElement = document.childAt(i);
        if (pageElement.isNull())
            return pageElement;
        const ElementHandle hidden = FirstHiddenOnPage(pageElement, place);
        if (!hidden.isNull())
            return hidden;
    }
}

bool IsBlankValue(const char *value)
{
    return !value || value[0] == '\0' || (value[0] == ' ' && value[1] == '\0');
}

std::string_view StoredValue(std::string_view bytes)
{
    // No white space left over gives npos, and npos + 1 is 0.
    const size_t kept = bytes.find_last_not_of(TRAILING_WHITE_SPACE) + 1;
    return kept ? bytes.substr(0, kept) : std::string_view(" ");
}

bool StoreValue(ElementHandle &param, std::string_view bytes)
{
    const std::string_view value = StoredValue(bytes);
    const char *current = param.attributeNamed("value");
    // Most values are already stored as they are: an equal value is neither
    // copied nor written. A bare value attribute (no text at all) gets the
    // blank value; a missing one stays missing, which is no failure.
    if (current && value == current)
        return true;
    if (!param.hasAttribute("value"))
        return true;
    return param.replaceAttributeValue("value", std::string(value).c_str()) != nullptr;
}

char32_t DisallowedInNewValue(const ElementHandle &param, std::string_view bytes, DocumentEncoding encoding)
{
    const std::string_view value = StoredValue(bytes);
    const char *current = param.attributeNamed("value");
    if (current && value == StoredValue(current))
        return 0;
    return DisallowedCharacter(value, encoding);
}

const char *FieldValueOf(const ElementHandle &param)
{
    const char *value = param.attributeNamed("value");
    return !value && param.hasAttribute("value") ? "" : value;
}

bool StoreUntouchedValues(const ElementHandle &pageElement)
{
    UntouchedValues untouched;
    WalkPage(pageElement, untouched);
    return untouched.stored;
}
