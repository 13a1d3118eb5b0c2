// Finding a parameter by what the user remembers of it: words of its name,
// its group's or page's name, its units or its value, in any order and in
// any letter case. No toolkit here; case folding is GLib's, which knows
// every Unicode letter (the C library's folding leaves "Ü" alone in the C
// locale).
//
// The index holds every parameter's texts once, folded, so that a keystroke
// in the find entry scans flat strings instead of walking the document.
#ifndef QUORVEX_PARAMETERSEARCH_H
#define QUORVEX_PARAMETERSEARCH_H

#include "parameterList.h"

#include <stddef.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The texts of one parameter as the editor shows them, in UTF-8.
struct ParameterTexts
{
    std::string page, group, name, units, value;
};

// What was typed, folded: its words, and the whole of it with the words
// joined by one space (what an exact or starting name is compared with).
struct SearchQuery
{
    std::vector<std::string> words;
    std::string whole;

    bool empty() const { return words.empty(); }
};

SearchQuery ParseQuery(const std::string &typed);

class ParameterIndex
{
  public:
    void Add(const ParameterPlace &place, ParameterTexts texts);
    size_t Size() const { return m_entries.size(); }
    const ParameterTexts &Texts(size_t entry) const { return m_entries[entry].texts; }
    const ParameterPlace &Place(size_t entry) const { return m_entries[entry].place; }
    // The entry of a page's row, or -1 when there is none.
    long EntryAt(const ParameterPlace &place) const;

    // The entries that match, best first: an exact name, then names that
    // start with the query, then other names that hold every word, then
    // matches elsewhere; document order within each. `typedValues` gives the
    // value now shown for the entries whose field the user has changed.
    std::vector<size_t> Find(const SearchQuery &query,
                             const std::unordered_map<size_t, std::string> &typedValues) const;

  private:
    struct Entry
    {
        ParameterPlace place;
        ParameterTexts texts;
        std::string folded; // name, group, page, units and value, folded and joined
        size_t nameEnd;     // the folded name's length
    };

    std::vector<Entry> m_entries;
    std::vector<size_t> m_pageFirst; // the first entry of each page
};

// The index of a document's params, with the texts its pages show of them.
ParameterIndex IndexParameters(const std::vector<ParameterEntry> &parameters, DocumentEncoding encoding);

// Whether a text holds every word of the query; every text holds the empty one.
bool TextHoldsEveryWord(const std::string &text, const SearchQuery &query);

// `text` as Pango markup, every occurrence of a query word in bold.
std::string HighlightedMarkup(const std::string &text, const SearchQuery &query);

#endif
