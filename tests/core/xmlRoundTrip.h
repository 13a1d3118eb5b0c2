// The round-trip property shared by the parse fuzzer and the corpus tests:
// a tree the parser built, written out, must read back to the same tree.
// The trees are compared, not only the texts: a tree that reads back in
// another shape can still write the same text. Plain C++ without a test
// framework, so that a fuzz target can use it too.
#ifndef QUORVEX_XML_ROUND_TRIP_H
#define QUORVEX_XML_ROUND_TRIP_H

#include "xmlParser.h"
#include "xmlTreeDump.h"

#include <stdlib.h>

#include <string>

namespace xmltest
{

enum RoundTripOutcome
{
    ROUND_TRIP_SAME,            // the text reads back to the same tree
    ROUND_TRIP_NOTHING_WRITTEN, // the tree writes no text at all: nothing to check
    ROUND_TRIP_REPARSE_FAILED,  // the written text does not parse again
    ROUND_TRIP_DIFFERENT        // it parses, but to another tree
};

struct RoundTripResult
{
    RoundTripOutcome outcome;
    std::string first;  // the tree written out
    std::string second; // that text parsed and written out again
    std::string firstTree;  // the tree, as its written text must read back
    std::string secondTree; // the tree read back from the text
    ParseError reparseError;
};

// serializeTree asserts on a tree that writes nothing (a nameless root
// whose content writes no characters), so the length is counted first.
inline bool writeTree(const ElementHandle &tree, int formatted, std::string &text)
{
    if (tree.isNull() || serializeElement(tree.record(), nullptr, formatted ? 0 : UNFORMATTED) == 0)
        return false;
    size_t length = 0;
    char *buffer = tree.serializeTree(formatted, &length);
    text.assign(buffer, length);
    free(buffer);
    return true;
}

// The tree as its written text reads back: the writer's documented
// normalisations applied (an empty value becomes a bare name; "<!doctype"
// is already stored as "<!DOCTYPE"), and a named element inside the
// unnamed root that the reading creates.
inline std::string expectedReadBack(const ElementHandle &tree)
{
    std::string dump = dumpTree(tree, DUMP_AS_WRITTEN);
    return tree.elementName() ? "{" + dump + "}" : dump;
}

inline RoundTripResult checkRoundTrip(const ElementHandle &tree, int formatted)
{
    RoundTripResult result{ROUND_TRIP_SAME, std::string(), std::string(), std::string(), std::string(),
                           PARSE_ERR_NONE};
    if (!writeTree(tree, formatted, result.first))
    {
        result.outcome = ROUND_TRIP_NOTHING_WRITTEN;
        return result;
    }
    ParseReport report = PARSE_REPORT_NONE;
    ElementHandle again = parseDocumentText(result.first.c_str(), nullptr, &report);
    result.reparseError = report.error;
    if (report.error != PARSE_ERR_NONE)
    {
        result.outcome = ROUND_TRIP_REPARSE_FAILED;
        return result;
    }
    writeTree(again, formatted, result.second);
    result.firstTree = expectedReadBack(tree);
    result.secondTree = dumpTree(again, DUMP_AS_WRITTEN);
    if (result.secondTree != result.firstTree || result.second != result.first)
        result.outcome = ROUND_TRIP_DIFFERENT;
    return result;
}

// The required tag the parse fuzzer asks for, chosen by the first byte of
// its input; null asks for none. The regression test replays the fuzzer's
// findings the same way.
inline const char *fuzzRequiredTag(unsigned char firstByte)
{
    static const char *const tags[] = {"System", "param", "option", "a", "b", "xml", "xml?", "!x"};
    return tags[firstByte % (sizeof tags / sizeof tags[0])];
}

} // namespace xmltest

#endif
