// The parameters document as the pages see it: the order in which a page's
// elements become rows, and what a value becomes when it is written back.
// Document rules only; no toolkit here.
#ifndef QUORVEX_PARAMETERDOCUMENT_H
#define QUORVEX_PARAMETERDOCUMENT_H

#include "textEncoding.h"
#include "xmlParser.h"

#include <string>
#include <string_view>
#include <vector>

// Walks a page element in the order of its rows: for each group element, in
// document order, visitor.Row(param, index) for each of its param children
// (other elements have no row), then visitor.GroupEnd(group, rows). The page
// builder creates a page's windows in this order and the write-back reads
// them in it, so that a field meets its param by position.
template <typename Visitor>
void WalkPage(const ElementHandle &pageElement, Visitor &visitor)
{
    for (int j = 0;; ++j)
    {
        const ElementHandle group = pageElement.childAt(j);
        if (group.isNull())
            return;
        int rows = 0;
        int cursor = 0;
        for (ElementHandle param = group.childNamed("param", &cursor); !param.isNull();
             param = group.childNamed("param", &cursor))
            visitor.Row(param, rows++);
        visitor.GroupEnd(group, rows);
    }
}

// Where a param stands that WalkPage gives no row, so that the pages show
// it nowhere: inside an element inside a group, or directly on a page.
enum class HiddenParameterPlace
{
    None,
    DeeperThanGroup,
    OutsideGroup
};

// The first such param of the document in the order of the text, or the
// empty handle (and None) when every param has its row.
ElementHandle FirstHiddenParameter(const ElementHandle &document, HiddenParameterPlace *place);

// An attribute's bytes; a missing attribute has none.
inline std::string BytesOf(const char *attribute)
{
    return attribute ? std::string(attribute) : std::string();
}

// The bytes of a param's option values, in document order, an option without
// value giving none; no options for a free param.
std::vector<std::string> OptionValuesOf(const ElementHandle &param);

// The names of a document's pages, the children of System, in order.
std::vector<std::string> PageNames(const ElementHandle &document);

// Whether two page elements give the same windows but for the values of their
// fields: the same groups, in order, with params of the same names and units,
// the same options, and a value attribute where the other has one.
bool SameRows(const ElementHandle &pageElement, const ElementHandle &otherPageElement);

// " ", "" and a missing value all stand for a parameter without a value.
bool IsBlankValue(const char *value);

// What a field's bytes become in the document: trailing white space removed,
// and the blank value " " when nothing is left, never the empty string.
// A view into `bytes`, or the blank value.
std::string_view StoredValue(std::string_view bytes);

// Writes a field's bytes into the param's value by that rule. A param without
// a value stays without. False when the value could not be copied (out of
// memory): the param then keeps its old value.
bool StoreValue(ElementHandle &param, std::string_view bytes);

// The character that XML does not allow (see DisallowedCharacter) which
// storing a field's bytes would bring into the param's value, or 0. Bytes
// that store as the value the param already holds are no new value: they
// are written as they are, whatever they hold. A save refuses the others.
char32_t DisallowedInNewValue(const ElementHandle &param, std::string_view bytes, DocumentEncoding encoding);

// The param's value as a field takes it: a value attribute written without
// one is an empty value, to be typed into; null only for a param without.
const char *FieldValueOf(const ElementHandle &param);

// Writes back a page that has no fields, because it was never shown: every
// value as if its field had been left untouched. False when a value could
// not be stored.
bool StoreUntouchedValues(const ElementHandle &pageElement);

#endif
