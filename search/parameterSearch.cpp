#include "parameterSearch.h"

#include "parameterDocument.h"

#include <glib.h>

#include <string.h>

#include <algorithm>

namespace
{

// Joins the folded texts of an entry; a typed word holds no control
// character, so none matches across two texts.
const char SEPARATOR = '\x1f';

// How well an entry matches, best first.
enum Rank
{
    EXACT_NAME,
    NAME_STARTS,
    IN_NAME,
    ELSEWHERE,
    RANK_COUNT
};

char AsciiLower(unsigned char c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// Case folding of UTF-8 text. Most texts are ASCII: they are lowered in one
// pass, and only a text with another character costs a call to GLib.
void AppendFolded(std::string &out, const char *text, size_t length)
{
    const size_t start = out.size();
    out.append(text, length);
    unsigned char seen = 0;
    for (char *c = &out[start], *end = c + length; c < end; ++c)
    {
        seen |= static_cast<unsigned char>(*c);
        *c = AsciiLower(static_cast<unsigned char>(*c));
    }
    if (seen < 0x80)
        return;
    out.resize(start);
    gchar *folded = g_utf8_casefold(text, static_cast<gssize>(length));
    out += folded;
    g_free(folded);
}

std::string Folded(const std::string &text)
{
    std::string out;
    AppendFolded(out, text.data(), text.size());
    return out;
}

// A document's text may hold bytes that are no UTF-8 only if the caller
// failed to convert them; such a text is compared as it is.
bool IsAscii(const std::string &text)
{
    unsigned char seen = 0;
    for (const char c : text)
        seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

void MakeValidUtf8(std::string &text)
{
    if (IsAscii(text) || g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return;
    gchar *valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    text = valid;
    g_free(valid);
}

std::string ValidUtf8(std::string text)
{
    MakeValidUtf8(text);
    return text;
}

std::string FoldedRecord(const ParameterTexts &texts, const std::string &value, size_t *nameEnd)
{
    std::string record;
    record.reserve(texts.name.size() + texts.group.size() + texts.page.size() + texts.units.size() +
                   value.size() + 4);
    AppendFolded(record, texts.name.data(), texts.name.size());
    *nameEnd = record.size();
    for (const std::string *text : {&texts.group, &texts.page, &texts.units, &value})
    {
        record += SEPARATOR;
        AppendFolded(record, text->data(), text->size());
    }
    return record;
}

bool Contains(const char *haystack, size_t length, const std::string &word)
{
    return memmem(haystack, length, word.data(), word.size()) != nullptr;
}

bool HoldsEveryWord(const char *text, size_t length, const SearchQuery &query)
{
    for (const std::string &word : query.words)
        if (!Contains(text, length, word))
            return false;
    return true;
}

// The rank of a folded record, or RANK_COUNT when it does not match.
Rank RankOf(const std::string &record, size_t nameEnd, const SearchQuery &query)
{
    if (!HoldsEveryWord(record.data(), record.size(), query))
        return RANK_COUNT;
    const char *name = record.data();
    if (nameEnd == query.whole.size() && memcmp(name, query.whole.data(), nameEnd) == 0)
        return EXACT_NAME;
    if (nameEnd > query.whole.size() && memcmp(name, query.whole.data(), query.whole.size()) == 0)
        return NAME_STARTS;
    if (HoldsEveryWord(name, nameEnd, query))
        return IN_NAME;
    return ELSEWHERE;
}

} // namespace

SearchQuery ParseQuery(const std::string &typed)
{
    SearchQuery query;
    const std::string folded = Folded(ValidUtf8(typed));
    size_t start = 0;
    // Words end at white space and at control characters alike.
    const char *p = folded.c_str();
    while (*p)
    {
        const gunichar c = g_utf8_get_char(p);
        const char *next = g_utf8_next_char(p);
        const bool separates = g_unichar_isspace(c) || g_unichar_iscntrl(c);
        const size_t at = static_cast<size_t>(p - folded.c_str());
        if (separates)
        {
            if (at > start)
                query.words.push_back(folded.substr(start, at - start));
            start = static_cast<size_t>(next - folded.c_str());
        }
        p = next;
    }
    if (folded.size() > start)
        query.words.push_back(folded.substr(start));
    for (const std::string &word : query.words)
        query.whole += (query.whole.empty() ? "" : " ") + word;
    return query;
}

void ParameterIndex::Add(const ParameterPlace &place, ParameterTexts texts)
{
    for (std::string *text : {&texts.page, &texts.group, &texts.name, &texts.units, &texts.value})
        MakeValidUtf8(*text);
    while (m_pageFirst.size() <= static_cast<size_t>(place.page))
        m_pageFirst.push_back(m_entries.size());
    Entry entry{place, std::move(texts), std::string(), 0};
    entry.folded = FoldedRecord(entry.texts, entry.texts.value, &entry.nameEnd);
    m_entries.push_back(std::move(entry));
}

long ParameterIndex::EntryAt(const ParameterPlace &place) const
{
    if (place.page < 0 || static_cast<size_t>(place.page) >= m_pageFirst.size() || place.row < 0)
        return -1;
    const size_t entry = m_pageFirst[place.page] + static_cast<size_t>(place.row);
    if (entry >= m_entries.size() || m_entries[entry].place.page != place.page)
        return -1;
    return static_cast<long>(entry);
}

std::vector<size_t> ParameterIndex::Find(const SearchQuery &query,
                                         const std::unordered_map<size_t, std::string> &typedValues) const
{
    std::vector<size_t> ranked[RANK_COUNT];
    if (query.empty())
        return {};
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const Entry &entry = m_entries[i];
        Rank rank;
        const auto typed = typedValues.empty() ? typedValues.end() : typedValues.find(i);
        if (typed == typedValues.end())
            rank = RankOf(entry.folded, entry.nameEnd, query);
        else
        {
            // The record first: its name's end is known only once it is made.
            size_t nameEnd = 0;
            const std::string record = FoldedRecord(entry.texts, ValidUtf8(typed->second), &nameEnd);
            rank = RankOf(record, nameEnd, query);
        }
        if (rank != RANK_COUNT)
            ranked[rank].push_back(i);
    }
    std::vector<size_t> found = std::move(ranked[EXACT_NAME]);
    for (int rank = NAME_STARTS; rank < RANK_COUNT; ++rank)
        found.insert(found.end(), ranked[rank].begin(), ranked[rank].end());
    return found;
}

bool TextHoldsEveryWord(const std::string &text, const SearchQuery &query)
{
    const std::string folded = Folded(ValidUtf8(text));
    return HoldsEveryWord(folded.data(), folded.size(), query);
}

// The text is folded one character at a time, remembering where each folded
// byte came from, so that a word found in the folded text marks the
// characters the user sees, whatever length their folding has.
std::string HighlightedMarkup(const std::string &text, const SearchQuery &query)
{
    const std::string valid = ValidUtf8(text);
    std::string folded;
    std::vector<size_t> origin; // for each folded byte, its character's offset in `valid`
    folded.reserve(valid.size());
    origin.reserve(valid.size() + 1);
    for (const char *p = valid.c_str(); *p;)
    {
        const size_t at = static_cast<size_t>(p - valid.c_str());
        const char *next = g_utf8_next_char(p);
        if (static_cast<unsigned char>(*p) < 0x80)
            folded += AsciiLower(static_cast<unsigned char>(*p));
        else
            AppendFolded(folded, p, static_cast<size_t>(next - p));
        origin.resize(folded.size(), at);
        p = next;
    }
    origin.push_back(valid.size());

    std::vector<bool> marked(valid.size() + 1, false);
    for (const std::string &word : query.words)
        for (size_t at = folded.find(word); at != std::string::npos; at = folded.find(word, at + 1))
            for (size_t i = origin[at]; i < origin[at + word.size()]; ++i)
                marked[i] = true;

    std::string markup;
    for (size_t i = 0; i < valid.size();)
    {
        size_t end = i;
        while (end < valid.size() && marked[end] == marked[i])
            ++end;
        if (marked[i])
            markup += "<b>";
        gchar *run = g_markup_escape_text(valid.data() + i, static_cast<gssize>(end - i));
        markup += run;
        g_free(run);
        if (marked[i])
            markup += "</b>";
        i = end;
    }
    return markup;
}

ParameterIndex IndexParameters(const std::vector<ParameterEntry> &parameters, DocumentEncoding encoding)
{
    ParameterIndex index;
    for (const ParameterEntry &entry : parameters)
    {
        const char *value = entry.param.attributeNamed("value");
        index.Add(entry.place, {Utf8Of(entry.page, encoding), Utf8Of(entry.group, encoding),
                                Utf8Of(entry.name, encoding), Utf8Of(entry.param.attributeNamed("units"), encoding),
                                IsBlankValue(value) ? std::string() : Utf8Of(value, encoding)});
    }
    return index;
}
