// Parser: trees and error positions for whole input texts, the required-tag
// search, unknown entities and the nesting limit.
#include "xmlParser.h"
#include "xmlTestSupport.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

using xmltest::dumpTree;
using xmltest::repeated;

namespace
{

struct ParseCase
{
    const char *input;
    const char *requiredTag;
    ParseError error;
    int line;   // checked only when error is not 0
    int column; // checked only when error is not 0
    const char *tree; // dumpTree of the result, checked only when error is 0
};

struct ParseOutcome
{
    ParseReport report;
    std::string tree;
};

// Parses a private heap copy that is freed before the tree is read, so a
// tree that still pointed into the text would be caught by the sanitizer.
ParseOutcome parseCopy(const char *input, const char *requiredTag)
{
    char *text = xmltest::ownedCopy(input);
    ParseOutcome outcome;
    outcome.report = ParseReport{PARSE_ERR_NONE, -1, -1, 0};
    ElementHandle result = parseDocumentText(text, requiredTag, &outcome.report);
    free(text);
    outcome.tree = dumpTree(result);
    return outcome;
}

void expectCase(const ParseCase &c)
{
    SCOPED_TRACE(std::string("input: ") + c.input + "  tag: " + (c.requiredTag ? c.requiredTag : "(none)"));
    ParseOutcome outcome = parseCopy(c.input, c.requiredTag);
    EXPECT_EQ(c.error, outcome.report.error);
    if (c.error == PARSE_ERR_NONE)
    {
        EXPECT_EQ(c.tree, outcome.tree);
        return;
    }
    EXPECT_EQ("(null)", outcome.tree);
    EXPECT_EQ(c.line, outcome.report.line);
    EXPECT_EQ(c.column, outcome.report.column);
}

} // namespace

// Short whole texts, accepted or rejected, with their trees or error positions.
TEST(ParseDocumentText, ShortDocuments)
{
    const ParseCase cases[] = {
        {"<a b=\"1\" c=2 d>x</a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{@b=1 @c=2 @d \"x\"}}"},
        {"<a/>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{}}"},
        {"<a b/>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{@b}}"},
        {"<A>t</a>", nullptr, PARSE_ERR_NONE, 0, 0, "{A{\"t\"}}"},
        {"<a><b></a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{b{}}}"},
        {"<a><b>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{b{}}}"},
        {"<a>  two words  </a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{\"two words\"}}"},
        {"<a>x &amp; y<b/></a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{\"x & y\" b{}}}"},
        {"<a>x = y</a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{\"x = y\"}}"},
        {"<a b='x>t</a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{@b='x \"t\"}}"},
        {"<?xml version=\"1.0\"?><System/>", nullptr, PARSE_ERR_NONE, 0, 0, "{?xml{@version=1.0 System{}}}"},
        {"<?xml version=\"1.0\"?><System/>", "System", PARSE_ERR_NONE, 0, 0, "System{}"},
        {"<?xml version=1.0?>", nullptr, PARSE_ERR_NONE, 0, 0, "{?xml{@version=1.0}}"},
        {"<a><?pi x?><b/></a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{?pi{@x b{}}}}"},
        // The "?" before ">" closes the declaration: read into the name, it
        // would grow by one on every save.
        {"<?xml?>", nullptr, PARSE_ERR_NONE, 0, 0, "{?xml{}}"},
        {"<![CDATA[]]>", nullptr, PARSE_ERR_NONE, 0, 0, "{[<![CDATA[||]]>]}"},
        {"<!doctype x>", nullptr, PARSE_ERR_NONE, 0, 0, "{[<!DOCTYPE| x|>]}"},
        {"<a>x > y</a>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 7, ""},
        // Inside a start tag only names, "=" values and its end may follow.
        {"<a <b>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 5, ""},
        {"<a <!-- -->", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 8, ""},
        {"<a \"x\">", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 7, ""},
        {"<>", nullptr, PARSE_ERR_START_TAG_NAME, 1, 3, ""},
        {"<a></>", nullptr, PARSE_ERR_END_TAG_NAME, 1, 7, ""},
        {"<a><b></c></a>", nullptr, PARSE_ERR_UNMATCHED_END_TAG, 1, 11, ""},
        {"<!-- never closed", nullptr, PARSE_ERR_UNMATCHED_END_TAG, 1, 5, ""},
        {"<pre>x</pre>", nullptr, PARSE_ERR_UNMATCHED_END_TAG, 1, 6, ""},
        {"</x><a/>", nullptr, PARSE_ERR_NONE, 0, 0, "{}"},
        {"</x><a/>", "a", PARSE_ERR_TAG_NOT_FOUND, 0, 0, ""},
    };
    for (const ParseCase &c : cases)
        expectCase(c);
}

TEST(ParseDocumentText, TolerantContentAndMarkup)
{
    const ParseCase cases[] = {
        // Line breaks inside a run stay; blanks around it go.
        {"<a>\r\n  x\r\n  y\t\r\n</a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{\"x\\r\\n  y\"}}"},
        {"<a> \t\r\n </a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{}}"},
        // Only TAB, LF, CR and space are blanks: VT and FF are text.
        {"<a> \v x \f </a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{\"\\x0b x \\x0c\"}}"},
        {"<a b=\v c=\f/>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{@b=\\x0b @c=\\x0c}}"},
        {"<a>x<!--c-->y<b/>z</a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{\"x\" [<!--|c|-->] \"y\" b{} \"z\"}}"},
        {"<!-- a<b -->", nullptr, PARSE_ERR_NONE, 0, 0, "{[<!--| a<b |-->]}"},
        {"<PRE> <x> &amp; </PRE><script>s</Script>", nullptr, PARSE_ERR_NONE, 0, 0,
         "{[<PRE>| <x> &amp; |</PRE>] [<Script>|s|</Script>]}"},
        {"<a>\"quoted\" and 'single'</a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{\"\\\"quoted\\\" and 'single'\"}}"},
        {"<a b = \"v w\"   c='&lt;&GT;'  >t</a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{@b=v w @c=<> \"t\"}}"},
        {"<a b=\"\"/>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{@b=}}"},
        {"<a><b><c></B>x</A>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{b{c{}} \"x\"}}"},
        {"<?pi a=\"x?\" b?>", nullptr, PARSE_ERR_NONE, 0, 0, "{?pi{@a=x? @b}}"},
        {"<?pi x?" "?>", nullptr, PARSE_ERR_NONE, 0, 0, "{?pi{@x?}}"},
        {"<p>caf\xc3\xa9</p>", nullptr, PARSE_ERR_NONE, 0, 0, "{p{\"caf\\xc3\\xa9\"}}"},
        // The end of the text is no error: an unfinished start tag keeps what it read.
        {"<a b=\"1\" c", nullptr, PARSE_ERR_NONE, 0, 0, "{a{@b=1}}"},
        {"<a>unfinished text", nullptr, PARSE_ERR_NONE, 0, 0, "{a{}}"},
        // A stray end tag in the root ends the parse quietly.
        {"<a/></b><c/>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{}}"},
        {"", nullptr, PARSE_ERR_NONE, 0, 0, "{}"},
        {" \t\r\n ", nullptr, PARSE_ERR_NONE, 0, 0, "{}"},
        {"", "System", PARSE_ERR_TAG_NOT_FOUND, 0, 0, ""},
        {" \t\r\n ", "System", PARSE_ERR_TAG_NOT_FOUND, 0, 0, ""},
    };
    for (const ParseCase &c : cases)
        expectCase(c);
}

// What the writer could not write back so that it reads the same is refused
// or read in the one way the written text will be read again.
TEST(ParseDocumentText, OnlyWhatCanBeWrittenBackIsStored)
{
    const ParseCase cases[] = {
        // A declaration holds everything after it, whatever ends its tag.
        {"<?pi a=\"1\"/><b/>", nullptr, PARSE_ERR_NONE, 0, 0, "{?pi{@a=1 b{}}}"},
        {"<r><?m a=\"1\"></m><b/></r>", nullptr, PARSE_ERR_UNMATCHED_END_TAG, 1, 18, ""},
        {"<?m a=\"1\"></m><b/>", nullptr, PARSE_ERR_UNMATCHED_END_TAG, 1, 15, ""},
        // Text before a stray end tag of the root goes, as at the end of the text.
        {"text</x>", nullptr, PARSE_ERR_NONE, 0, 0, "{}"},
        {"<a/>tail</x>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{}}"},
        // Element names that would read back as something else.
        {"< /a/>", nullptr, PARSE_ERR_START_TAG_NAME, 1, 5, ""},
        {"< ?b a=\"1\"/>", nullptr, PARSE_ERR_START_TAG_NAME, 1, 6, ""},
        {"< !--a/>", nullptr, PARSE_ERR_START_TAG_NAME, 1, 7, ""},
        {"<\"x a=1/>", nullptr, PARSE_ERR_START_TAG_NAME, 1, 5, ""},
        {"<a/ ><b/>", nullptr, PARSE_ERR_START_TAG_NAME, 1, 5, ""},
        {"<?" "?>", nullptr, PARSE_ERR_START_TAG_NAME, 1, 4, ""},
        // After "<?" a leading "?" reads back as part of the name.
        {"<??x?>", nullptr, PARSE_ERR_NONE, 0, 0, "{??x{}}"},
        // Attribute names likewise, a declaration's after its closing "?" is dropped.
        {"<i \"=l", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 5, ""},
        {"<a b/ ><c/>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 7, ""},
        {"<?pi a/?>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 10, ""},
        {"<?pi a/ b?>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 9, ""},
        // Elements named like a verbatim opener, with attributes or in another
        // case, are elements.
        {"<pre a=\"1\">x</pre>", nullptr, PARSE_ERR_NONE, 0, 0, "{pre{@a=1 \"x\"}}"},
        {"< pre>x</pre>", nullptr, PARSE_ERR_NONE, 0, 0, "{pre{\"x\"}}"},
        {"<SCRIPT a>s</script>", nullptr, PARSE_ERR_NONE, 0, 0, "{SCRIPT{@a \"s\"}}"},
        // A quote or slash inside a name is harmless.
        {"<a\"b c/d=1/>", nullptr, PARSE_ERR_NONE, 0, 0, "{a\"b{@c/d=1}}"},
    };
    for (const ParseCase &c : cases)
        expectCase(c);
}

TEST(ParseDocumentText, ErrorPositionsCountLinesAndColumns)
{
    const ParseCase cases[] = {
        {"<a>\n>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 2, 2, ""},
        {"<a>\r\n>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 2, 2, ""},
        // A CR is an ordinary character: it moves the column, not the line.
        {"<a>\r\r>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 7, ""},
        {"<a>\n\r\r>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 2, 4, ""},
        {"<r>\n<a\n/>x\n<b>\n  />", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 5, 5, ""},
        // A word that ended at a blank has consumed it.
        {"<a b c=d = e>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 11, ""},
        {"<a =1>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 5, ""},
        {"<a b=>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 7, ""},
        {"<a/>/>", nullptr, PARSE_ERR_UNEXPECTED_TOKEN, 1, 7, ""},
        {"<?>", nullptr, PARSE_ERR_START_TAG_NAME, 1, 4, ""},
        {"< a>", nullptr, PARSE_ERR_NONE, 0, 0, "{a{}}"},
        {"<a></a b>", nullptr, PARSE_ERR_END_TAG_NAME, 1, 9, ""},
        {"<a>\n  <![CDATA[x]]\n</a>", nullptr, PARSE_ERR_UNMATCHED_END_TAG, 2, 12, ""},
    };
    for (const ParseCase &c : cases)
        expectCase(c);
}

TEST(ParseDocumentText, RequiredTagSearchDescendsIntoDeclarationsOnly)
{
    const ParseCase cases[] = {
        {"<?xml version=\"1.0\"?><?app x?><System a=\"1\"/>", "System", PARSE_ERR_NONE, 0, 0, "System{@a=1}"},
        {"<a/><?pi?><System/>", "System", PARSE_ERR_NONE, 0, 0, "System{}"},
        {"<SYSTEM>t</SYSTEM>", "system", PARSE_ERR_NONE, 0, 0, "SYSTEM{\"t\"}"},
        {"<System n=\"1\"/><System n=\"2\"/>", "System", PARSE_ERR_NONE, 0, 0, "System{@n=1}"},
        {"<a><System/></a>", "System", PARSE_ERR_TAG_NOT_FOUND, 0, 0, ""},
        {"<?xml?><a><System/></a>", "System", PARSE_ERR_TAG_NOT_FOUND, 0, 0, ""},
        {"<Systems/>", "System", PARSE_ERR_TAG_NOT_FOUND, 0, 0, ""},
        {"<System/>", "", PARSE_ERR_NONE, 0, 0, "{System{}}"},
    };
    for (const ParseCase &c : cases)
        expectCase(c);
}

TEST(ParseDocumentText, FoundElementOutlivesTheRestOfTheDocument)
{
    ParseReport report{PARSE_ERR_NONE, -1, -1, 0};
    ElementHandle system =
        parseDocumentText("<?xml version=\"1.0\"?><!-- c --><System><page/></System><tail/>", "System", &report);
    ASSERT_EQ(PARSE_ERR_NONE, report.error);
    ASSERT_FALSE(system.isNull());
    EXPECT_EQ(nullptr, system.record()->parent);
    EXPECT_EQ(1, system.record()->refCount);
    EXPECT_EQ("System{page{}}", dumpTree(system));
}

TEST(ParseDocumentText, NullTextAndNullReport)
{
    ParseReport report{PARSE_ERR_NONE, -1, -1, 0};
    EXPECT_TRUE(parseDocumentText(nullptr, "System", &report).isNull());
    EXPECT_EQ(PARSE_ERR_NO_ELEMENTS, report.error);
    EXPECT_EQ(0, report.line);
    EXPECT_EQ(0, report.column);

    EXPECT_TRUE(parseDocumentText(nullptr, nullptr, nullptr).isNull());
    EXPECT_TRUE(parseDocumentText("<>", nullptr, nullptr).isNull());
    EXPECT_TRUE(parseDocumentText("<a/>", "b", nullptr).isNull());
    EXPECT_EQ("{a{}}", dumpTree(parseDocumentText("<a/>", nullptr, nullptr)));
}

// An unknown entity fails the parse with its own code instead of ending the
// process; the message line comes first, the position is that of error 7.
TEST(ParseDocumentText, UnknownEntityFailsTheParse)
{
    struct EntityCase
    {
        const char *input;
        const char *message;
        int line;
        int column;
    };
    const EntityCase cases[] = {
        {"<a b=\"x&nbsp;y\"/>", "unknown escape character: '&nbsp;'\n", 1, 16},
        // A quoted value has also consumed the blanks after it.
        {"<a b=\"&x;\"  />", "unknown escape character: '&x;'\n", 1, 13},
        {"<a b=&bad c/>", "unknown escape character: '&bad c/>'\n", 1, 11},
        {"<a b='&#60;'/>", "unknown escape character: '&#60;'\n", 1, 13},
        {"<?xml v=\"&q;\"?>", "unknown escape character: '&q;'\n", 1, 14},
        // In content: the end of the run, before the tag that ends it.
        {"<a>x &bad; y</a>", "unknown escape character: '&bad;'\n", 1, 13},
        {"<a>\n&lt;&bad;<b/></a>", "unknown escape character: '&bad;'\n", 2, 10},
        {"<a>x & y<!--c--></a>", "unknown escape character: '& y<!--c--><'\n", 1, 9},
    };
    for (const EntityCase &c : cases)
    {
        SCOPED_TRACE(c.input);
        ParseReport report{PARSE_ERR_NONE, -1, -1, 0};
        testing::internal::CaptureStdout();
        ElementHandle result = parseDocumentText(c.input, nullptr, &report);
        fflush(stdout);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(result.isNull());
        EXPECT_EQ(PARSE_ERR_UNKNOWN_ENTITY, report.error);
        EXPECT_EQ(c.line, report.line);
        EXPECT_EQ(c.column, report.column);
        EXPECT_EQ(c.message, printed);
    }
    // The process went on, and so does parsing.
    EXPECT_EQ("{a{@b=<}}", dumpTree(parseDocumentText("<a b=\"&lt;\"/>", nullptr, nullptr)));
}

namespace
{

std::string nestedStartTags(int depth)
{
    return repeated("<a>", depth);
}

int nestingDepth(const ElementHandle &root)
{
    int depth = 0;
    for (ElementHandle e = root.childAt(0); !e.isNull(); e = e.childAt(0))
        ++depth;
    return depth;
}

} // namespace

TEST(ParseDocumentText, NestingLimit)
{
    ParseReport report{PARSE_ERR_NONE, -1, -1, 0};
    ElementHandle deepest = parseDocumentText(nestedStartTags(MAX_NESTING_DEPTH).c_str(), nullptr, &report);
    EXPECT_EQ(PARSE_ERR_NONE, report.error);
    EXPECT_EQ(MAX_NESTING_DEPTH, nestingDepth(deepest));
    std::string formatted = xmltest::serialized(deepest, 1);
    EXPECT_EQ(MAX_NESTING_DEPTH, nestingDepth(parseDocumentText(formatted.c_str(), nullptr, nullptr)));

    // Positioned just past the name of the start tag that goes one level too deep.
    const int tooDeep[] = {MAX_NESTING_DEPTH + 1, 1000000};
    for (int depth : tooDeep)
    {
        SCOPED_TRACE(depth);
        report = ParseReport{PARSE_ERR_NONE, -1, -1, 0};
        EXPECT_TRUE(parseDocumentText(nestedStartTags(depth).c_str(), nullptr, &report).isNull());
        EXPECT_EQ(PARSE_ERR_TOO_DEEP, report.error);
        EXPECT_EQ(1, report.line);
        EXPECT_EQ(3 * MAX_NESTING_DEPTH + 3, report.column);
    }
}

TEST(ParseDocumentText, DeepestAcceptedTreeSerializesAndReparses)
{
    std::string text = nestedStartTags(MAX_NESTING_DEPTH) + repeated("</a>", MAX_NESTING_DEPTH);
    ParseReport report{PARSE_ERR_NONE, -1, -1, 0};
    ElementHandle root = parseDocumentText(text.c_str(), "a", &report);
    ASSERT_EQ(PARSE_ERR_NONE, report.error);

    std::string oneLine = xmltest::serialized(root, 0);
    EXPECT_EQ(nestedStartTags(MAX_NESTING_DEPTH - 1) + "<a/>" + repeated("</a>", MAX_NESTING_DEPTH - 1), oneLine);
    std::string formatted = xmltest::serialized(root, 1);
    ElementHandle again = parseDocumentText(formatted.c_str(), "a", &report);
    EXPECT_EQ(PARSE_ERR_NONE, report.error);
    EXPECT_EQ(MAX_NESTING_DEPTH - 1, nestingDepth(again));
    EXPECT_EQ(formatted, xmltest::serialized(again, 1));
}

TEST(ParseErrorMessage, EveryCodeAndUnknownOnes)
{
    const struct
    {
        int code;
        const char *message;
    } cases[] = {
        {0, "No error"},
        {1, "No XML data"},
        {2, "First token not start tag"},
        {3, "Missing start tag name"},
        {4, "Missing end tag name"},
        {5, "Unmatched quote"},
        {6, "Unmatched end tag"},
        {7, "Unexpected token found"},
        {8, "Invalid tag found"},
        {9, "No elements found"},
        {10, "File not found"},
        {11, "First Tag not found"},
        {12, "Unknown entity"},
        {13, "Nesting too deep"},
        {14, "Out of memory"},
        {15, "Unexpected end of text"},
        {16, "NUL character in text"},
        {17, "UTF-32 text is not supported"},
        {18, "not a regular file"},
        {19, "Unknown"},
        {-1, "Unknown"},
        {1000, "Unknown"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(c.message, parseErrorMessage(c.code)) << "code " << c.code;
}

namespace
{

// What a listener heard: one "kind line:column" per repair, in order.
void collectRepair(void *context, const ParseRepairPlace *repair)
{
    *static_cast<std::string *>(context) += std::to_string(repair->kind) + " " + std::to_string(repair->line) + ":" +
                                            std::to_string(repair->column) + ";";
}

} // namespace

// The tolerant parser mends a missing end tag and lets a declaration hold what
// follows it; inside the required element the report counts such repairs, and
// places the first in the text (not the first met: an inner element left open
// is mended before the outer one).
TEST(ParseDocumentText, ReportsRepairsInsideTheRequiredElement)
{
    const struct
    {
        const char *what;
        const char *input;
        int count;
        ParseRepair first;
        int line;
        int column;
        const char *heard;
    } cases[] = {
        {"clean", "<System>\n<P>\n<G1><param/></G1>\n</P>\n</System>", 0, PARSE_REPAIR_NONE, 0, 0, ""},
        {"a group without end tag", "<System>\n<P>\n <G1>\n<param/>\n<G2></G2>\n</P>\n</System>", 1,
         PARSE_REPAIR_UNCLOSED_ELEMENT, 3, 3, "1 3:3;"},
        {"two, mended inner first", "<System>\n<P>\n<G1>\n<G2>\n</P>\n</System>", 2, PARSE_REPAIR_UNCLOSED_ELEMENT, 3, 2,
         "1 3:2;1 4:2;"},
        {"a declaration inside", "<System>\n<P>\n<?pi x?>\n<G2/>\n</P>\n</System>", 1,
         PARSE_REPAIR_NESTED_DECLARATION, 3, 3, "2 3:3;"},
        {"the declaration that holds System", "<?xml version=\"1.0\"?>\n<System><P/></System>", 0, PARSE_REPAIR_NONE,
         0, 0, ""},
        {"outside System", "<?pi?><x><y></x><System/><z><w></z>", 0, PARSE_REPAIR_NONE, 0, 0, ""},
        {"deep inside System", "<System><a><b><c><d>\n<u></d></c></b></a></System>", 1,
         PARSE_REPAIR_UNCLOSED_ELEMENT, 2, 2, "1 2:2;"},
        {"inside System inside its declaration", "<?xml version=\"1.0\"?>\n<System><P>\n<G></P></System>", 1,
         PARSE_REPAIR_UNCLOSED_ELEMENT, 3, 2, "1 3:2;"},
        {"before System in its declaration, and after it",
         "<?xml?><x><y></x>\n<System><P/></System><z><w></z>", 0, PARSE_REPAIR_NONE, 0, 0, ""},
        {"System inside a second declaration", "<?xml?><?pi?>\n<System><G></System>", 1,
         PARSE_REPAIR_UNCLOSED_ELEMENT, 2, 10, "1 2:10;"},
        {"a declaration named System holds what follows it", "<?xml?><x><y></x><?System?>\n<P><G></P><?pi?>", 2,
         PARSE_REPAIR_UNCLOSED_ELEMENT, 2, 5, "1 2:5;2 2:13;"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string heard;
        const ParseRepairListener listener = {collectRepair, &heard};
        ParseReport report{PARSE_ERR_NONE, -1, -1, 0};
        report.repairListener = &listener;
        ASSERT_FALSE(parseDocumentText(c.input, "System", &report).isNull());
        EXPECT_EQ(PARSE_ERR_NONE, report.error);
        EXPECT_EQ(c.count, report.repairCount);
        EXPECT_EQ(c.first, report.firstRepair.kind);
        EXPECT_EQ(c.line, report.firstRepair.line);
        EXPECT_EQ(c.column, report.firstRepair.column);
        EXPECT_EQ(c.heard, heard);
    }
    EXPECT_STREQ("Element without end tag", parseRepairMessage(PARSE_REPAIR_UNCLOSED_ELEMENT));
    EXPECT_STREQ("Unknown", parseRepairMessage(3));
}

// The encoding that the declaration holding the required element names, as written.
TEST(ParseDocumentText, ReportsTheDeclaredEncoding)
{
    const struct
    {
        const char *input;
        const char *declared;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<System/>", "ISO-8859-1"},
        {"<?XML encoding='utf-8'?><?style x?><System/>", "utf-8"},
        {"<?xml version=\"1.0\"?><System/>", ""},
        {"<?other encoding=\"latin1\"?><System/>", ""},
        {"<System/>", ""},
        {"<?xml encoding=\"a-name-longer-than-any-encoding-has\"?><System/>", ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.input);
        ParseReport report{PARSE_ERR_NONE, -1, -1, 0};
        strcpy(report.declaredEncoding, "stale");
        ASSERT_FALSE(parseDocumentText(c.input, "System", &report).isNull());
        EXPECT_STREQ(c.declared, report.declaredEncoding);
    }
}
