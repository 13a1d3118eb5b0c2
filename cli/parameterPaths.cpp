#include "parameterPaths.h"

#include "parameterDocument.h"

#include <stdint.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

namespace
{

// The n of a final "[n]": a decimal number from 1, without leading zeros.
// Anything else in the brackets, or a number too large for any count, gives
// BAD_INDEX, which names no param.
const int BAD_INDEX = -1;

int IndexOf(std::string_view digits)
{
    if (digits.empty() || digits[0] == '0' || digits.size() > 9)
        return BAD_INDEX;
    int index = 0;
    for (char digit : digits)
        index = index * 10 + (digit - '0');
    return index;
}

// A path's part as given, with its escapes read. Stops at the first "/" or,
// when `index` is given, at a final "[digits]", whose number goes there.
std::string UnescapedPart(std::string_view text, size_t *position, int *index)
{
    std::string part;
    size_t &i = *position;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size())
        {
            const char next = text[++i];
            if (next == 't')
                part += '\t';
            else if (next == 'n')
                part += '\n';
            else if (next == '/' || next == '[' || next == '=' || next == '\\')
                part += next;
            else
                part.append(1, '\\').append(1, next);
        }
        else if (c == '/')
            return part;
        else if (c == '[' && text.back() == ']' && i + 2 < text.size() &&
                 text.find_first_not_of("0123456789", i + 1) == text.size() - 1)
        {
            *index = IndexOf(text.substr(i + 1, text.size() - i - 2));
            i = text.size();
            return part;
        }
        else
            part += c;
    }
    return part;
}

struct ParsedAddress
{
    std::vector<std::string> parts; // as document bytes
    int index = 0; // the n of a final [n]; 0 when there is none, BAD_INDEX when it holds no n
};

bool ParseAddress(std::string_view text, DocumentEncoding encoding, ParsedAddress *address, std::string *reason)
{
    size_t position = 0;
    do
    {
        std::string part = UnescapedPart(text, &position, &address->index);
        std::string bytes;
        char32_t unwritable = 0;
        if (!BytesFromUtf8(part, encoding, &bytes, &unwritable))
        {
            *reason = UnwritableReason(unwritable, encoding);
            return false;
        }
        address->parts.push_back(std::move(bytes));
    } while (position++ < text.size());
    return true;
}

bool SameBytes(const std::string &part, const char *bytes, bool anyCase)
{
    return anyCase ? strcasecmp(part.c_str(), bytes) == 0 : part == bytes;
}

// Whether the entry has the address's page, group and name, or its name when
// the address is a name alone, whichever param of that path it is.
bool OnPath(const ParsedAddress &address, const ParameterEntry &entry, bool anyCase)
{
    const std::vector<std::string> &parts = address.parts;
    if (parts.size() == 1)
        return SameBytes(parts[0], entry.name, anyCase);
    return parts.size() == 3 && SameBytes(parts[0], entry.page, anyCase) &&
           SameBytes(parts[1], entry.group, anyCase) && SameBytes(parts[2], entry.name, anyCase);
}

bool Matches(const ParsedAddress &address, const ParameterEntry &entry, bool anyCase)
{
    // A full path without [n] names the first param of its path; a name alone
    // names every param of that name unless [n] picks one.
    if (address.index ? entry.occurrence != address.index
                      : address.parts.size() == 3 && entry.occurrence != 1)
        return false;
    return OnPath(address, entry, anyCase);
}

// The entries that `accepts` takes: exactly, or when none is, without regard
// to ASCII case.
template <typename Accepts>
std::vector<const ParameterEntry *> Matching(const std::vector<ParameterEntry> &entries,
                                             const ParsedAddress &address, Accepts accepts)
{
    std::vector<const ParameterEntry *> found;
    for (bool anyCase : {false, true})
    {
        for (const ParameterEntry &entry : entries)
            if (accepts(address, entry, anyCase))
                found.push_back(&entry);
        if (!found.empty())
            break;
    }
    return found;
}

// For an [n] that names no param of its path: up to three params of the
// path, those nearest the end for an n beyond their count, else the first.
std::vector<const ParameterEntry *> ParamsOfPath(const std::vector<ParameterEntry> &entries,
                                                 const ParsedAddress &address)
{
    std::vector<const ParameterEntry *> onPath = Matching(entries, address, OnPath);
    const size_t kept = std::min<size_t>(3, onPath.size());
    if (address.index > 0)
        onPath.erase(onPath.begin(), onPath.end() - kept);
    else
        onPath.resize(kept);
    return onPath;
}

unsigned char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// Edits (insert, delete, replace) between two strings, letter case aside.
size_t EditDistance(std::string_view a, std::string_view b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
    {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
        {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Lower(a[i - 1]) != Lower(b[j - 1]))});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Up to three paths close to the address, the closest first: a name alone is
// compared with the names, a path with the paths. A third of the name's
// characters may differ, at least one.
std::vector<const ParameterEntry *> CloseEntries(const std::vector<ParameterEntry> &entries,
                                                 std::string_view address, bool nameOnly,
                                                 DocumentEncoding encoding)
{
    const size_t nameLength = address.size() - (address.rfind('/') + 1);
    const size_t limit = std::max<size_t>(1, nameLength / 3);
    std::vector<std::pair<size_t, const ParameterEntry *>> close;
    std::string printed;
    for (const ParameterEntry &entry : entries)
    {
        printed.clear();
        if (nameOnly)
            AppendPrintedPathPart(printed, entry.name, encoding);
        else
            AppendPrintedPath(printed, entry, encoding);
        const size_t distance = EditDistance(address, printed);
        if (distance <= limit)
            close.emplace_back(distance, &entry);
    }
    std::stable_sort(close.begin(), close.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<const ParameterEntry *> nearest;
    for (size_t i = 0; i < close.size() && i < 3; ++i)
        nearest.push_back(close[i].second);
    return nearest;
}


} // namespace

bool SplitAssignment(std::string_view argument, std::string_view *address, std::string_view *value)
{
    for (size_t i = 0; i < argument.size(); ++i)
    {
        if (argument[i] == '\\')
            ++i;
        else if (argument[i] == '=')
        {
            *address = argument.substr(0, i);
            *value = argument.substr(i + 1);
            return true;
        }
    }
    return false;
}

std::string UnescapedValue(std::string_view text)
{
    std::string value;
    value.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '\\' && (next == 't' || next == 'n' || next == '\\'))
        {
            value += next == 't' ? '\t' : next == 'n' ? '\n' : '\\';
            ++i;
        }
        else
            value += text[i];
    }
    return value;
}

ResolvedAddress ResolveAddress(const std::vector<ParameterEntry> &entries, std::string_view address,
                               DocumentEncoding encoding)
{
    ResolvedAddress resolved;
    // The empty path names no param, not every param without a name.
    if (address.empty())
        return resolved;
    ParsedAddress parsed;
    if (!ParseAddress(address, encoding, &parsed, &resolved.reason))
    {
        resolved.outcome = Resolution::Unwritable;
        return resolved;
    }
    std::vector<const ParameterEntry *> found = Matching(entries, parsed, Matches);
    if (found.size() == 1)
    {
        resolved.outcome = Resolution::Found;
        resolved.entry = found[0];
    }
    else if (found.empty())
    {
        if (parsed.index)
            resolved.candidates = ParamsOfPath(entries, parsed);
        if (resolved.candidates.empty())
            resolved.candidates = CloseEntries(entries, address, parsed.parts.size() == 1, encoding);
    }
    else
    {
        resolved.outcome = Resolution::Ambiguous;
        resolved.candidates = std::move(found);
    }
    return resolved;
}
