// The compact text form of an element tree that the library tests and the
// fuzz targets compare. Plain C++ without a test framework.
#ifndef QUORVEX_XML_TREE_DUMP_H
#define QUORVEX_XML_TREE_DUMP_H

#include "xmlParser.h"

#include <string>

namespace xmltest
{

enum DumpForm
{
    DUMP_AS_STORED,
    // As the writer's text reads back: an empty value is written as the bare name.
    DUMP_AS_WRITTEN
};

inline void appendQuoted(std::string &out, const char *text)
{
    static const char hex[] = "0123456789abcdef";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    {
        switch (*p)
        {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (*p < 0x20 || *p >= 0x7f)
            {
                out += "\\x";
                out += hex[*p >> 4];
                out += hex[*p & 15];
            }
            else
                out += static_cast<char>(*p);
        }
    }
}

// One line per tree, items in content order, e.g. {?xml{@version=1.0 a{@b "text" [<!--| c |-->]}}:
// name{...} for an element (? in front for a declaration, nothing for the unnamed root),
// @name=value or @name (no value) for an attribute, "text" for a text run,
// [open|value|close] for a verbatim section.
inline std::string dumpTree(const ElementData *element, DumpForm form = DUMP_AS_STORED)
{
    std::string out;
    if (element->isDeclaration)
        out += '?';
    if (element->name)
        out += element->name;
    out += '{';
    int count = element->childCount + element->textCount + element->clearCount + element->attributeCount;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            out += ' ';
        ContentKind kind;
        void *entry = contentAt(element, i, &kind);
        switch (kind)
        {
        case CONTENT_CHILD:
            out += dumpTree(static_cast<const ElementData *>(entry), form);
            break;
        case CONTENT_ATTRIBUTE:
        {
            const AttributeEntry *attribute = static_cast<const AttributeEntry *>(entry);
            out += '@';
            out += attribute->name;
            if (attribute->value && !(form == DUMP_AS_WRITTEN && !*attribute->value))
            {
                out += '=';
                appendQuoted(out, attribute->value);
            }
            break;
        }
        case CONTENT_TEXT:
            out += '"';
            appendQuoted(out, static_cast<const char *>(entry));
            out += '"';
            break;
        case CONTENT_CLEAR:
        {
            const ClearEntry *clear = static_cast<const ClearEntry *>(entry);
            out += '[';
            appendQuoted(out, clear->openTag ? clear->openTag : "");
            out += '|';
            appendQuoted(out, clear->value);
            out += '|';
            appendQuoted(out, clear->closeTag ? clear->closeTag : "");
            out += ']';
            break;
        }
        }
    }
    out += '}';
    return out;
}

inline std::string dumpTree(const ElementHandle &handle, DumpForm form = DUMP_AS_STORED)
{
    return handle.isNull() ? std::string("(null)") : dumpTree(handle.record(), form);
}

} // namespace xmltest

#endif
