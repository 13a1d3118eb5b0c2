#include "parameterList.h"

#include "parameterDocument.h"

#include <stdint.h>
#include <string.h>

namespace
{

const char *NameOf(const char *name)
{
    return name ? name : "";
}

// Collects a page's params with WalkPage, the order of the editor's rows; a
// group is known only at its end, so its rows get it then.
struct PageCollector
{
    std::vector<ParameterEntry> &entries;
    const char *page;
    int pageIndex;
    int row = 0;

    void Row(ElementHandle &param, int)
    {
        entries.push_back({param, page, nullptr, NameOf(param.attributeNamed("name")), {pageIndex, row++}, 1});
    }
    void GroupEnd(const ElementHandle &group, int rows)
    {
        const char *name = NameOf(group.elementName());
        for (size_t i = entries.size() - rows; i < entries.size(); ++i)
            entries[i].group = name;
    }
};

uint64_t HashBytes(uint64_t hash, const char *bytes)
{
    for (; *bytes; ++bytes)
        hash = (hash ^ static_cast<unsigned char>(*bytes)) * 0x100000001B3ULL;
    return (hash ^ 0xFF) * 0x100000001B3ULL; // the end of a part, so "ab"+"c" differs from "a"+"bc"
}

uint64_t PathHash(const ParameterEntry &entry)
{
    return HashBytes(HashBytes(HashBytes(0xCBF29CE484222325ULL, entry.page), entry.group), entry.name);
}

bool SamePath(const ParameterEntry &a, const ParameterEntry &b)
{
    return strcmp(a.name, b.name) == 0 && strcmp(a.group, b.group) == 0 && strcmp(a.page, b.page) == 0;
}

// Numbers the params that share a path, in document order. An open-addressing
// table of the paths seen, each slot holding the last param of its path: a
// large document has hundreds of thousands of params, and a map of path
// strings took a fifth of a whole list.
void CountOccurrences(std::vector<ParameterEntry> &entries)
{
    struct Slot
    {
        uint64_t hash;
        size_t last; // the index of the path's last param so far, plus one; 0 when empty
    };
    size_t capacity = 16;
    while (capacity < 2 * entries.size())
        capacity *= 2;
    std::vector<Slot> slots(capacity, Slot{0, 0});
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const uint64_t hash = PathHash(entries[i]);
        size_t at = hash & (capacity - 1);
        while (slots[at].last && !(slots[at].hash == hash && SamePath(entries[slots[at].last - 1], entries[i])))
            at = (at + 1) & (capacity - 1);
        if (slots[at].last)
            entries[i].occurrence = entries[slots[at].last - 1].occurrence + 1;
        slots[at] = Slot{hash, i + 1};
    }
}

void AppendEscaped(std::string &out, const char *bytes, DocumentEncoding encoding, bool pathPart)
{
    for (const char *s = bytes; *s; ++s)
    {
        const char c = *s;
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\' || (pathPart && (c == '/' || c == '[' || c == '=')))
            out.append(1, '\\').append(1, c);
        else if (static_cast<unsigned char>(c) < 0x80)
            out += c;
        else
            AppendUtf8FromBytes(s, 1, encoding, out);
    }
}

// Counts a document's params, so that the entries are made in place once: a
// handle copied by a growing vector costs two reference counts a param.
struct RowCounter
{
    size_t rows = 0;
    void Row(ElementHandle &, int) { ++rows; }
    void GroupEnd(const ElementHandle &, int) {}
};

} // namespace

std::vector<ParameterEntry> ListParameters(const ElementHandle &document)
{
    RowCounter counter;
    for (int i = 0; !document.childAt(i).isNull(); ++i)
        WalkPage(document.childAt(i), counter);
    std::vector<ParameterEntry> entries;
    entries.reserve(counter.rows);
    for (int i = 0;; ++i)
    {
        const ElementHandle page = document.childAt(i);
        if (page.isNull())
            break;
        PageCollector collector{entries, NameOf(page.elementName()), i};
        WalkPage(page, collector);
    }
    CountOccurrences(entries);
    return entries;
}

void AppendPrintedValue(std::string &out, const char *bytes, DocumentEncoding encoding)
{
    if (!IsBlankValue(bytes))
        AppendEscaped(out, bytes, encoding, false);
}

void AppendPrintedPath(std::string &out, const ParameterEntry &entry, DocumentEncoding encoding)
{
    AppendEscaped(out, entry.page, encoding, true);
    out += '/';
    AppendEscaped(out, entry.group, encoding, true);
    out += '/';
    AppendEscaped(out, entry.name, encoding, true);
    if (entry.occurrence > 1)
        out.append(1, '[').append(std::to_string(entry.occurrence)).append(1, ']');
}

void AppendPrintedPathPart(std::string &out, const char *bytes, DocumentEncoding encoding)
{
    AppendEscaped(out, bytes, encoding, true);
}

std::string PrintedPath(const ParameterEntry &entry, DocumentEncoding encoding)
{
    std::string path;
    AppendPrintedPath(path, entry, encoding);
    return path;
}
