// File loading: the printed report, UTF-16 detection and conversion, UTF-8
// well-formedness, and the encoding fixtures in the data directory.
#include "utf16.h"
#include "utf8.h"
#include "xmlParser.h"
#include "scratchFolder.h"
#include "xmlTestSupport.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using xmltest::dataPath;
using scratch::readFile;
using xmltest::serialized;

namespace
{

// What the editor saves for the document that most fixtures carry.
const char savedDocument[] = "<System>\n"
                             "\t<page name=\"Engine\">\n"
                             "\t\t<param name=\"speed\" value=\"3\" units=\"m/s\"/>\n"
                             "\t</page>\n"
                             "</System>\n";

// The literals are split after \xa9 and \xb0 because a hex escape swallows every hex digit that
// follows: "\xa9e" would be read as one number too large for a char. Before "rature" no split is
// needed, since r is not a hex digit.
const char savedAccentDocument[] = "<System>\n"
                                   "\t<page name=\"Entr\xc3\xa9" "e\">\n"
                                   "\t\t<param name=\"temp\xc3\xa9rature\" value=\"20\" units=\"\xc2\xb0" "C\"/>\n"
                                   "\t</page>\n"
                                   "</System>\n";

// These letters lie in the block from U+0400, so in UTF-16 their high byte is 04 and not 0 as for
// Latin text. Fewer zero bytes are then left as a hint of the byte order when there is no
// byte-order mark.
const char savedCyrillicDocument[] =
    "<System>\n"
    "\t<page name=\"\xd0\x94\xd0\xb2\xd0\xb8\xd0\xb3\xd0\xb0\xd1\x82\xd0\xb5\xd0\xbb\xd1\x8c \xd0\xb8 "
    "\xd1\x82\xd1\x80\xd0\xb0\xd0\xbd\xd1\x81\xd0\xbc\xd0\xb8\xd1\x81\xd1\x81\xd0\xb8\xd1\x8f\">\n"
    "\t\t<param name=\"\xd1\x81\xd0\xba\xd0\xbe\xd1\x80\xd0\xbe\xd1\x81\xd1\x82\xd1\x8c "
    "\xd0\xb2\xd1\x80\xd0\xb0\xd1\x89\xd0\xb5\xd0\xbd\xd0\xb8\xd1\x8f\" "
    "value=\"\xd1\x82\xd1\x80\xd0\xb8\" units=\"\xd0\xbc\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2 \xd0\xb2 "
    "\xd1\x81\xd0\xb5\xd0\xba\xd1\x83\xd0\xbd\xd0\xb4\xd1\x83\" "
    "hint=\"\xd0\x9c\xd0\xb0\xd0\xba\xd1\x81\xd0\xb8\xd0\xbc\xd0\xb0\xd0\xbb\xd1\x8c\xd0\xbd\xd0\xb0\xd1\x8f "
    "\xd1\x81\xd0\xba\xd0\xbe\xd1\x80\xd0\xbe\xd1\x81\xd1\x82\xd1\x8c "
    "\xd0\xb2\xd1\x80\xd0\xb0\xd1\x89\xd0\xb5\xd0\xbd\xd0\xb8\xd1\x8f \xd0\xb2\xd0\xb0\xd0\xbb\xd0\xb0 "
    "\xd0\xb4\xd0\xb2\xd0\xb8\xd0\xb3\xd0\xb0\xd1\x82\xd0\xb5\xd0\xbb\xd1\x8f \xd0\xbf\xd1\x80\xd0\xb8 "
    "\xd0\xbf\xd0\xbe\xd0\xbb\xd0\xbd\xd0\xbe\xd0\xb9 "
    "\xd0\xbd\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb5 \xd0\xb8 "
    "\xd0\xbd\xd0\xbe\xd0\xbc\xd0\xb8\xd0\xbd\xd0\xb0\xd0\xbb\xd1\x8c\xd0\xbd\xd0\xbe\xd0\xbc "
    "\xd0\xbd\xd0\xb0\xd0\xbf\xd1\x80\xd1\x8f\xd0\xb6\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb8\"/>\n"
    "\t</page>\n"
    "</System>\n";

// Keeps the tree together with the text printed while it was loaded, so that a test can check both
// from one call.
struct Captured
{
    ElementHandle document;
    std::string printed;
};

Captured openCapturing(const std::string &path, const char *tag)
{
    // The capture surrounds just the one call. Flushing before the capture ends makes text still
    // buffered in stdout count as output of this call. GoogleTest allows one capture of stdout at
    // a time, so this must not be called inside another one.
    Captured result;
    testing::internal::CaptureStdout();
    result.document = openDocumentReporting(path.c_str(), tag);
    fflush(stdout);
    result.printed = testing::internal::GetCapturedStdout();
    return result;
}

std::string report(const std::string &path, const char *message, int line, int column)
{
    // The fixed words take 19 characters and two ints at most 11 each, so 41 characters and the
    // terminator fit in 64.
    char position[64];
    snprintf(position, sizeof position, "At line %d, column %d.\n", line, column);
    return "XML Parsing error inside file '" + path + "'.\nError: " + message + "\n" + position;
}

std::string utf16le(const std::u16string &text)
{
    std::string bytes;
    for (char16_t unit : text)
    {
        bytes += static_cast<char>(unit & 0xff);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace

TEST(OpenDocumentReporting, MissingFilePrintsThreeLines)
{
    std::string path = dataPath("no-such-file.xml");
    Captured opened = openCapturing(path, "System");
    EXPECT_TRUE(opened.document.isNull());
    EXPECT_EQ("XML Parsing error inside file '" + path + "'.\nError: File not found\nAt line 0, column 0.\n",
              opened.printed);

    // Line and column start at -1, so finding 0 proves that the loader wrote them and did not just
    // leave them alone. The last call shows that a null report is accepted too.
    ParseReport parse{PARSE_ERR_NONE, -1, -1, 0};
    EXPECT_TRUE(loadDocumentFile(path.c_str(), "System", &parse).isNull());
    EXPECT_EQ(PARSE_ERR_FILE_NOT_FOUND, parse.error);
    EXPECT_EQ(0, parse.line);
    EXPECT_EQ(0, parse.column);
    EXPECT_TRUE(loadDocumentFile(path.c_str(), "System", nullptr).isNull());
}

TEST(OpenDocumentReporting, EmptyFile)
{
    std::string path = dataPath("empty.xml");
    // With a required tag, an empty file fails because the element is missing, not because the
    // file is empty. The report then ends with one more line that names the tag.
    Captured withTag = openCapturing(path, "System");
    EXPECT_TRUE(withTag.document.isNull());
    EXPECT_EQ(report(path, "First Tag not found", 0, 0) + "Tag is 'System'.\n", withTag.printed);

    // Without a tag an empty file is an empty document, and nothing is printed.
    Captured whole = openCapturing(path, "");
    // Must stop here on a null document, because the lines below ask the handle for its name and
    // content. The document itself is an element without a name that holds nothing.
    ASSERT_FALSE(whole.document.isNull());
    EXPECT_EQ(nullptr, whole.document.elementName());
    EXPECT_EQ(0, whole.document.contentCount());
    EXPECT_EQ("", whole.printed);
}

TEST(OpenDocumentReporting, ParseErrorsAndUnknownEntities)
{
    struct ReportCase
    {
        const char *file;
        std::string bytes;
        std::string printedBefore; // output that precedes the report
        const char *message;
        int line;
        int column;
    };
    // Columns count from 1 and mostly point just past what was read. In the first row the tab is
    // column 1 and the stray ">" column 7, so 8 is reported. In the second the ampersand is at 16,
    // but the error is reported at 23, after the closing quote at 22. Each "<a>" takes three
    // columns, so one tag more than the limit ends at 3 * MAX_NESTING_DEPTH + 3.
    const ReportCase cases[] = {
        {"unexpected.xml", "<System>\r\n\t<a>x > y</a>\r\n</System>\r\n", "", "Unexpected token found", 2, 8},
        {"entity.xml", "<System>\n\t<param value=\"&deg;C\"/>\n</System>\n",
         "unknown escape character: '&deg;'\n", "Unknown entity", 2, 23},
        {"deep.xml", xmltest::repeated("<a>", MAX_NESTING_DEPTH + 1),
         "", "Nesting too deep", 1, 3 * MAX_NESTING_DEPTH + 3},
        // The position is counted in the text after conversion: the byte-order
        // mark and the accented letter take three and two columns.
        {"utf16_error.xml", utf16le(u"\ufeff<System>\n\u00e9 >"), "", "Unexpected token found", 2, 5},
    };
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    for (const ReportCase &c : cases)
    {
        SCOPED_TRACE(c.file);
        // The same path is used for writing, loading and the expected text, because the report
        // quotes the path as it was given.
        std::string path = folder / c.file;
        scratch::writeFile(path, c.bytes);
        Captured opened = openCapturing(path, "System");
        EXPECT_TRUE(opened.document.isNull());
        // The entity message comes from the parser while it reads, so it stands before the report,
        // which can be printed only once the parse has failed.
        EXPECT_EQ(c.printedBefore + report(path, c.message, c.line, c.column), opened.printed);
    }
}

TEST(LoadDocumentFile, EncodingFixtures)
{
    struct LoadCase
    {
        const char *file;
        const char *saved;
    };
    // Rows with the same saved text prove that byte order and byte-order mark leave no trace in
    // the element. The astral row expects a surrogate pair to become one four-byte sequence. In
    // the unpaired row each lone surrogate becomes EF BF BD, the replacement character U+FFFD, and
    // the letters around it survive.
    const LoadCase cases[] = {
        {"ascii.xml", savedDocument},
        {"utf16le_bom.xml", savedDocument},
        {"utf16be_bom.xml", savedDocument},
        {"utf16le_nobom.xml", savedDocument},
        {"utf8.xml", savedAccentDocument},
        {"utf8_bom.xml", savedAccentDocument},
        {"utf16le_accent.xml", savedAccentDocument},
        {"utf16le_astral.xml", "<System>\n\t<param name=\"clef\" value=\"\xf0\x9d\x84\x9e\"/>\n</System>\n"},
        {"utf16le_unpaired.xml",
         "<System>\n\t<param name=\"bad\" value=\"\xef\xbf\xbdx\xef\xbf\xbdy\xef\xbf\xbd\"/>\n</System>\n"},
        {"utf16be_nobom.xml", savedDocument},
        {"utf16le_nobom_cyrillic.xml", savedCyrillicDocument},
    };
    for (const LoadCase &c : cases)
    {
        SCOPED_TRACE(c.file);
        ParseReport parse{PARSE_ERR_NONE, -1, -1, 0};
        // Starts at -1, which is neither answer, so that a flag the loader never set fails the
        // check below.
        int textIsUtf8 = -1;
        ElementHandle system = loadDocumentFile(dataPath(c.file).c_str(), "System", &parse, &textIsUtf8);
        EXPECT_EQ(PARSE_ERR_NONE, parse.error);
        EXPECT_EQ(c.saved, serialized(system, 1));
        EXPECT_EQ(textIsUtf8, 1) << "UTF-16 is converted to UTF-8";
    }
}

// The loader tells whether the text it read is UTF-8 all through: a byte of
// another encoding anywhere says no, also outside the required element.
TEST(LoadDocumentFile, TellsWhetherTheTextIsUtf8)
{
    struct Case
    {
        const char *what;
        const char *text;
        int textIsUtf8;
    };
    // B5 is a continuation byte without a lead byte, and E9 announces three bytes but is followed
    // by a space, so neither text is UTF-8. In the last row the required element itself is plain
    // ASCII, which shows that the flag covers the whole file and not just the part that is
    // returned.
    const Case cases[] = {
        {"UTF-8 letters", "<System><p v='caf\xC3\xA9 \xE2\x82\xAC'/></System>", 1},
        {"a legacy byte in a value", "<System><p v='\xB5s'/></System>", 0},
        {"a legacy byte outside the required element", "<!-- caf\xE9 --><System/>", 0},
    };
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "text.xml";
        scratch::writeFile(path, c.text);
        int textIsUtf8 = -1;
        // A text that is not UTF-8 still loads: the flag informs the caller and is no refusal.
        EXPECT_FALSE(loadDocumentFile(path.c_str(), "System", nullptr, &textIsUtf8).isNull());
        EXPECT_EQ(textIsUtf8, c.textIsUtf8);
    }
}

// Bytes already in memory load exactly as a file holding them: the same
// tree, report and UTF-8 flag, for every encoding and every refusal.
TEST(LoadDocumentText, LoadsAsAFileWithTheSameBytes)
{
    // The texts with a NUL are built with an explicit length, since a string made from the bare
    // literal would end at the NUL. Several rows are meant to fail, such as the unclosed page, the
    // unknown entity and the missing System, because refusals must agree as well as trees.
    std::vector<std::string> texts = {
        "<System><p v='caf\xC3\xA9'/></System>",
        "<!-- caf\xE9 --><System><p v='\xB5s'/></System>",
        "<System>\n\t<page>\n\t\t<param name=\"x\"/>",
        std::string("<System>\n  <a>x\0y</a>\n</System>", 29),
        utf16le(std::u16string(u"\ufeff<System>\u00e9\0</System>", 20)),
        "<System><p v='&bogus;'/></System>",
        "<Other/>",
        "",
    };
    for (const char *fixture :
         {"ascii.xml", "empty.xml", "one_byte.xml", "utf16be_bom.xml", "utf16be_nobom.xml",
          "utf16le_accent.xml", "utf16le_astral.xml", "utf16le_bom.xml", "utf16le_large.xml",
          "utf16le_nobom.xml", "utf16le_nobom_cyrillic.xml", "utf16le_odd.xml", "utf16le_unpaired.xml",
          "utf32be_bom.xml", "utf32le_bom.xml", "utf8.xml", "utf8_bom.xml"})
        texts.push_back(readFile(dataPath(fixture)));
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder / "text.xml";
    for (const std::string &text : texts)
    {
        SCOPED_TRACE(testing::Message() << "text of " << text.size() << " bytes: " << text.substr(0, 40));
        scratch::writeFile(path, text);
        // Both reports and both flags start from the same values. A field that neither loader sets
        // therefore stays equal, while one that a single loader sets shows up as a difference.
        ParseReport fromFile{PARSE_ERR_NONE, -1, -1, -1}, fromText{PARSE_ERR_NONE, -1, -1, -1};
        int fileIsUtf8 = -1, textIsUtf8 = -1;
        ElementHandle fileTree = loadDocumentFile(path.c_str(), "System", &fromFile, &fileIsUtf8);
        // The loader gets its own copy, so that comparing it with the untouched original reveals
        // any byte changed in place, for instance by a conversion.
        const std::string copy = text;
        ElementHandle textTree =
            loadDocumentText(copy.c_str(), copy.size(), "System", &fromText, &textIsUtf8);
        EXPECT_EQ(copy, text) << "the bytes stay as they were";
        // Runs for refused texts as well, where both handles are null, so the null check that
        // follows is what tells a refusal from a tree.
        EXPECT_EQ(serialized(textTree, 1), serialized(fileTree, 1));
        EXPECT_EQ(textTree.isNull(), fileTree.isNull());
        EXPECT_EQ(fromText.error, fromFile.error);
        EXPECT_EQ(fromText.line, fromFile.line);
        EXPECT_EQ(fromText.column, fromFile.column);
        EXPECT_EQ(fromText.systemError, fromFile.systemError);
        EXPECT_EQ(textIsUtf8, fileIsUtf8);
    }
}

TEST(Utf8, WellFormedFromEndToEnd)
{
    struct Case
    {
        const char *what;
        std::string text;
        int wellFormed;
    };
    // The bad byte stands once within the first eight bytes and once as the ninth, so that a check
    // which reads eight bytes at a time is tried both inside a word and in the rest after it. The
    // first of these literals is split because d would continue the hex escape. C0 80 spells
    // U+0000 in two bytes, ED A0 80 is U+D800 and F4 90 80 80 is U+110000, one past the last code
    // point.
    const Case cases[] = {
        {"empty", "", 1},
        {"ASCII longer than a word", "<System a='1'>text</System>", 1},
        {"two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E", 1},
        {"the last code point", "\xF4\x8F\xBF\xBF", 1},
        {"a legacy byte inside the first word",
         "abc\xB5"
         "defghij",
         0},
        {"a legacy byte after a whole word", "abcdefgh\xB5", 0},
        {"a continuation byte alone", "\x80", 0},
        {"overlong two bytes", "\xC0\x80", 0},
        {"overlong three bytes", "\xE0\x80\x80", 0},
        {"overlong four bytes", "\xF0\x80\x80\x80", 0},
        {"a surrogate", "\xED\xA0\x80", 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"cut off by the end", "abc\xE2\x82", 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isWellFormedUtf8(c.text.c_str(), c.text.size()), c.wellFormed);
    }
}

// Every length at its bounds, and the values that UTF-8 cannot hold, which
// write nothing.
TEST(Utf8, EncodesEachCodePointOrRefusesIt)
{
    struct Case
    {
        const char *what;
        unsigned long codePoint;
        std::string bytes; // empty: refused
    };
    // NUL needs std::string(1, '\0'): the literal "\0" would make an empty string, which here
    // means refused. NUL is a valid code point of one byte, so its length is 1, while a refusal
    // answers 0.
    const Case cases[] = {
        {"NUL", 0x0, std::string(1, '\0')},
        {"the last of one byte", 0x7F, "\x7F"},
        {"the first of two bytes", 0x80, "\xC2\x80"},
        {"the last of two bytes", 0x7FF, "\xDF\xBF"},
        {"the first of three bytes", 0x800, "\xE0\xA0\x80"},
        {"just below the surrogates", 0xD7FF, "\xED\x9F\xBF"},
        {"a high surrogate", 0xD800, ""},
        {"a low surrogate", 0xDFFF, ""},
        {"the replacement character", 0xFFFD, "\xEF\xBF\xBD"},
        {"the first of four bytes", 0x10000, "\xF0\x90\x80\x80"},
        {"the last code point", 0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {"beyond U+10FFFF", 0x110000, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // One byte longer than the longest sequence, so that out[length] exists for every length.
        // After a refusal the length is 0 and the mark is looked for in out[0], which proves that
        // nothing was written at all.
        char out[UTF8_MAX_SEQUENCE + 1];
        memset(out, '#', sizeof out);
        const int length = encodeUtf8(c.codePoint, out);
        EXPECT_EQ(std::string(out, length), c.bytes);
        EXPECT_EQ(out[length], '#'); // nothing written beyond the sequence
    }
}

// What the tolerant parser would read wrongly, the loader refuses: a text
// cut off inside the required element, a NUL that would end the text early,
// UTF-32. Positions are counted in the text after any conversion.
TEST(LoadDocumentFile, RefusesTextsThatWouldReadWrongly)
{
    struct RefusalCase
    {
        const char *file;
        std::string bytes; // empty: the fixture of that name
        const char *tag;
        ParseError error;
        int line; // 0 and 0: no position
        int column;
    };
    // For a cut-off text the position is one past its end: the third line of cut.xml has 19
    // characters, so column 20. For a NUL it is the NUL itself: in the UTF-16 row the byte-order
    // mark takes 3 columns, the start tag 8 and the accented letter 2, which puts the NUL at 14.
    // The tag "system" finds System, so the case of the name does not matter.
    const RefusalCase cases[] = {
        // The odd last byte (">") takes no part: the start tag, and System, stay open.
        {"utf16le_odd.xml", "", "System", PARSE_ERR_UNEXPECTED_END, 2, 26},
        {"cut.xml", "<System>\n\t<page>\n\t\t<param name=\"x\"/>", "System", PARSE_ERR_UNEXPECTED_END, 3, 20},
        {"cut-inside-declaration.xml", "<?xml version=\"1.0\"?><System><page/>", "system", PARSE_ERR_UNEXPECTED_END,
         1, 37},
        {"nul.xml", std::string("<System>\n  <a>x\0y</a>\n</System>", 29), "System", PARSE_ERR_NUL_CHARACTER, 2, 7},
        {"nul-first.xml", std::string("\0<System/>", 10), "", PARSE_ERR_NUL_CHARACTER, 1, 1},
        {"utf16-nul.xml", utf16le(std::u16string(u"\ufeff<System>\u00e9\0</System>", 20)), "System",
         PARSE_ERR_NUL_CHARACTER, 1, 14},
        {"utf32le_bom.xml", "", "System", PARSE_ERR_UTF32, 0, 0},
        {"utf32be_bom.xml", "", "System", PARSE_ERR_UTF32, 0, 0},
    };
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    for (const RefusalCase &c : cases)
    {
        SCOPED_TRACE(c.file);
        // A row without bytes reads the fixture from the data directory; a row with bytes writes
        // its own file of that name into the scratch folder.
        std::string path = dataPath(c.file);
        if (!c.bytes.empty())
        {
            path = folder / c.file;
            scratch::writeFile(path, c.bytes);
        }
        ParseReport report{PARSE_ERR_NONE, -1, -1, -1};
        EXPECT_TRUE(loadDocumentFile(path.c_str(), c.tag, &report).isNull());
        EXPECT_EQ(c.error, report.error);
        EXPECT_EQ(c.line, report.line);
        EXPECT_EQ(c.column, report.column);
        EXPECT_EQ(c.line != 0, parseReportHasPosition(&report) != 0);
        EXPECT_EQ(0, report.systemError);
        // The parser keeps its tolerance: only the loader refuses.
        if (c.error == PARSE_ERR_UNEXPECTED_END && !c.bytes.empty())
        {
            EXPECT_FALSE(parseDocumentText(c.bytes.c_str(), c.tag, nullptr).isNull());
        }
    }
}

// A comment or CDATA section that the text ends in, inside the required
// element, is a cut-off file too; the parser alone, and a section outside the
// element, keep "Unmatched end tag".
TEST(LoadDocumentFile, CutOffInsideAVerbatimSection)
{
    const struct
    {
        const char *text;
        ParseError error;
        int line;
        int column;
    } cases[] = {
        {"<System>\n\t<page>\n\t\t<!-- note", PARSE_ERR_UNEXPECTED_END, 3, 12},
        {"<?xml?><System><![CDATA[x", PARSE_ERR_UNEXPECTED_END, 1, 26},
        {"<System/>\n<!-- after", PARSE_ERR_UNMATCHED_END_TAG, 2, 5},
    };
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string path = folder / "cut.xml";
        scratch::writeFile(path, c.text);
        ParseReport report{PARSE_ERR_NONE, -1, -1, -1};
        EXPECT_TRUE(loadDocumentFile(path.c_str(), "System", &report).isNull());
        EXPECT_EQ(c.error, report.error);
        EXPECT_EQ(c.line, report.line);
        EXPECT_EQ(c.column, report.column);
        // The same text goes to the parser directly, which answers with one error for all rows.
        // The distinction between a cut-off file and an unmatched end is thus made by the loader.
        ParseReport parsed{PARSE_ERR_NONE, -1, -1, -1};
        EXPECT_TRUE(parseDocumentText(c.text, "System", &parsed).isNull());
        EXPECT_EQ(PARSE_ERR_UNMATCHED_END_TAG, parsed.error);
    }
}

// Elements left open that are not the one asked for, and a declaration,
// which never closes, are no cut-off.
TEST(LoadDocumentFile, OnlyTheRequiredElementMustBeClosed)
{
    // In the second and third text other elements stay open after System is complete. That is no
    // error, because what is asked for has been read whole.
    const char *texts[] = {"<?xml version=\"1.0\"?><System/>", "<System/><other>", "<?xml?><System></System><x><y>"};
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    for (const char *text : texts)
    {
        SCOPED_TRACE(text);
        std::string path = folder / "open.xml";
        scratch::writeFile(path, text);
        ParseReport report{PARSE_ERR_NONE, -1, -1, -1};
        EXPECT_FALSE(loadDocumentFile(path.c_str(), "System", &report).isNull());
        EXPECT_EQ(PARSE_ERR_NONE, report.error);
        EXPECT_FALSE(loadDocumentFile(path.c_str(), "", &report).isNull()) << "no tag: nothing is required";
        // Picks the texts that begin with a declaration, since just these have an element named
        // xml to ask for.
        if (text[1] == '?')
        {
            EXPECT_FALSE(loadDocumentFile(path.c_str(), "xml", &report).isNull()) << "a declaration never closes";
        }
    }
}

// Asked for regular files only, as the editor asks, the loader refuses a
// folder, a named pipe without writer and a device at once, as error 18,
// without reading them; a regular file loads as it does otherwise.
TEST(LoadDocumentFile, RegularFilesOnlyNeverWait)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string pipe = folder / "pipe.xml";
    // Opening a named pipe for reading normally blocks until someone opens it for writing, so a
    // loader that opened it the plain way would hang here.
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    struct Case
    {
        std::string path;
        ParseError error;
    };
    const Case cases[] = {
        {dataPath("ascii.xml"), PARSE_ERR_NONE},
        {dataPath("utf16le_bom.xml"), PARSE_ERR_NONE},
        {folder / "missing.xml", PARSE_ERR_FILE_NOT_FOUND},
        {folder.path(), PARSE_ERR_NOT_REGULAR_FILE},
        {pipe, PARSE_ERR_NOT_REGULAR_FILE},
        {"/dev/zero", PARSE_ERR_NOT_REGULAR_FILE},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.path);
        scratch::LatePipeWriter lateWriter(pipe);
        ParseReport report = PARSE_REPORT_NONE;
        FileBytesRead kept;
        // The steady clock is used because a change of the system time cannot move it. The limit
        // turns waiting into a failed check.
        const auto before = std::chrono::steady_clock::now();
        ElementHandle document =
            loadDocumentFile(c.path.c_str(), "System", &report, nullptr, &kept, LOAD_REGULAR_FILES);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4)) << "waited for a writer";
        EXPECT_EQ(c.error, report.error);
        EXPECT_EQ(c.error == PARSE_ERR_NONE, !document.isNull());
        if (c.error == PARSE_ERR_NONE)
        {
            // Loads the same file again without the restriction: the option may decide which files
            // are accepted, but must not change the tree that comes out.
            ParseReport anyFile = PARSE_REPORT_NONE;
            EXPECT_EQ(serialized(loadDocumentFile(c.path.c_str(), "System", &anyFile), 1), serialized(document, 1));
            ASSERT_NE(nullptr, kept.bytes);
            EXPECT_EQ(readFile(c.path), std::string(kept.bytes, kept.size));
            // The bytes handed over belong to the caller and are released with free. The rest of
            // the loop body is for refused paths, which must hand over nothing.
            free(kept.bytes);
            continue;
        }
        EXPECT_EQ(nullptr, kept.bytes);
        EXPECT_FALSE(parseReportHasPosition(&report));
    }
    // The wording is checked on a report made by hand, with systemError 0, so the text comes from
    // the error code and not from the system.
    ParseReport refused = {PARSE_ERR_NOT_REGULAR_FILE, 0, 0, 0};
    EXPECT_STREQ("not a regular file", parseReportMessage(&refused));
}

// What opens is read, a pipe included; what does not open, or cannot be
// read, is error 10 with the system's reason (none for a missing file).
TEST(LoadDocumentFile, ReadsWhatOpensAndReportsWhyNot)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string document = scratch::readFile(dataPath("ascii.xml"));
    std::string fifo = folder / "pipe.xml";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Larger than a pipe's buffer, so that the reading has to wait for the writer.
    std::string large = "<System>";
    int params = 0;
    for (; large.size() < 300000; ++params)
        large += "<param name=\"p\" value=\"1\"/>";
    large += "</System>";
    // The writer needs a thread of its own: opening a pipe for reading and opening it for writing
    // wait for each other, so one thread doing both in turn would never get past the first.
    std::thread writer([&] { scratch::writeFile(fifo, large); });
    ParseReport report{PARSE_ERR_NONE, -1, -1, -1};
    ElementHandle piped = loadDocumentFile(fifo.c_str(), "System", &report);
    // Joined before the checks, because destroying a thread that is still joinable ends the
    // program. The number of children then shows that the whole text arrived, not just the first
    // bufferful.
    writer.join();
    EXPECT_EQ(PARSE_ERR_NONE, report.error);
    EXPECT_EQ(params, piped.childCount());

    struct FailureCase
    {
        std::string path;
        int systemError;
        const char *message;
    };
    // A missing file and a missing folder on the way to it both count as plain "File not found",
    // with systemError 0. A folder exists but cannot be read as a file, and a path that leads
    // through a regular file is invalid; for these the system's own reason replaces the general
    // message.
    const FailureCase cases[] = {
        {folder / "missing.xml", 0, "File not found"},
        {folder / "missing-folder/x.xml", 0, "File not found"},
        {folder.path(), EISDIR, strerror(EISDIR)},
        {dataPath("ascii.xml") + "/x.xml", ENOTDIR, strerror(ENOTDIR)},
    };
    for (const FailureCase &c : cases)
    {
        SCOPED_TRACE(c.path);
        // The report is shared by all rows, so it is set back to values that no row expects;
        // otherwise results of the row before could pass for this one.
        report = ParseReport{PARSE_ERR_NONE, -1, -1, -1};
        EXPECT_TRUE(loadDocumentFile(c.path.c_str(), "System", &report).isNull());
        EXPECT_EQ(PARSE_ERR_FILE_NOT_FOUND, report.error);
        EXPECT_EQ(c.systemError, report.systemError);
        EXPECT_STREQ(c.message, parseReportMessage(&report));
        EXPECT_FALSE(parseReportHasPosition(&report));
        EXPECT_EQ(0, report.line);
        EXPECT_EQ(0, report.column);
    }
}

// A caller that keeps what was read gets the file's own bytes (a UTF-16 file
// unconverted) and the status of the file it read, also when the text does
// not parse; a file that cannot be read gives none.
TEST(LoadDocumentFile, HandsOverTheBytesItRead)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string broken = folder / "broken.xml";
    // Both elements stay open, so the load fails after the file has been read, which is the case
    // where the bytes must still be handed over.
    scratch::writeFile(broken, "<System><page>");
    struct KeptCase
    {
        std::string path;
        bool loads;
    };
    const KeptCase cases[] = {
        {dataPath("ascii.xml"), true},
        {dataPath("utf16le_bom.xml"), true},
        {broken, false},
    };
    for (const KeptCase &c : cases)
    {
        SCOPED_TRACE(c.path);
        FileBytesRead kept;
        ParseReport report = PARSE_REPORT_NONE;
        EXPECT_EQ(c.loads, !loadDocumentFile(c.path.c_str(), "System", &report, nullptr, &kept).isNull());
        ASSERT_NE(nullptr, kept.bytes);
        EXPECT_EQ(scratch::readFile(c.path), std::string(kept.bytes, kept.size));
        // A zero byte follows the contents and is not counted in size, so the bytes can also be
        // used as a C string when they hold no NUL.
        EXPECT_EQ(0, kept.bytes[kept.size]);
        struct stat status;
        ASSERT_EQ(0, stat(c.path.c_str(), &status));
        // The same inode and size as a fresh stat show that the status describes this very file.
        // The size is that of the file on disk, also for the UTF-16 row, whose text grows or
        // shrinks in conversion.
        EXPECT_EQ(status.st_ino, kept.status.st_ino);
        EXPECT_EQ(status.st_size, kept.status.st_size);
        free(kept.bytes);
    }

    FileBytesRead kept;
    // Report and flag are both null here: a caller may ask for the bytes alone.
    EXPECT_TRUE(loadDocumentFile((folder / "missing.xml").c_str(), "System", nullptr, nullptr, &kept).isNull());
    EXPECT_EQ(nullptr, kept.bytes);
}

TEST(PrintParseReport, PositionOnlyWhereThereIsOne)
{
    struct PrintCase
    {
        ParseReport report;
        int alwaysPosition;
        std::string printed;
    };
    const std::string head = "XML Parsing error inside file 'f.xml'.\n";
    const PrintCase cases[] = {
        {{PARSE_ERR_UNEXPECTED_TOKEN, 2, 8, 0}, 0, head + "Error: Unexpected token found\nAt line 2, column 8.\n"},
        {{PARSE_ERR_UNEXPECTED_END, 9, 1, 0}, 0, head + "Error: Unexpected end of text\nAt line 9, column 1.\n"},
        {{PARSE_ERR_FILE_NOT_FOUND, 0, 0, 0}, 0, head + "Error: File not found\n"},
        {{PARSE_ERR_FILE_NOT_FOUND, 0, 0, EACCES}, 0, head + "Error: " + strerror(EACCES) + "\n"},
        {{PARSE_ERR_FILE_NOT_FOUND, 0, 0, EACCES}, 1, head + "Error: " + strerror(EACCES) + "\nAt line 0, column 0.\n"},
        {{PARSE_ERR_OUT_OF_MEMORY, 0, 0, 0}, 0, head + "Error: Out of memory\n"},
        {{PARSE_ERR_UTF32, 0, 0, 0}, 0, head + "Error: UTF-32 text is not supported\n"},
        {{PARSE_ERR_TAG_NOT_FOUND, 0, 0, 0}, 0, head + "Error: First Tag not found\nTag is 'System'.\n"},
        {{PARSE_ERR_TAG_NOT_FOUND, 0, 0, 0}, 1,
         head + "Error: First Tag not found\nAt line 0, column 0.\nTag is 'System'.\n"},
    };
    for (const PrintCase &c : cases)
    {
        SCOPED_TRACE(c.printed);
        scratch::Folder folder;
        ASSERT_TRUE(folder.ok());
        std::string path = folder / "report";
        FILE *stream = fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, stream);
        printParseReport(stream, "f.xml", "System", &c.report, c.alwaysPosition);
        // Must be closed before the file is read back, since the text may still sit in the
        // stream's buffer.
        fclose(stream);
        EXPECT_EQ(c.printed, readFile(path));
    }
}

TEST(LoadDocumentFile, ByteOrderMarkLandsBeforeTheRootElement)
{
    const char *files[] = {"utf16le_bom.xml", "utf16be_bom.xml"};
    for (const char *file : files)
    {
        SCOPED_TRACE(file);
        // Without a tag the result is the whole document, so what stands before the root element
        // can be examined. Loading by name, as other tests do, would leave the mark out.
        ElementHandle root = loadDocumentFile(dataPath(file).c_str(), nullptr, nullptr);
        ASSERT_FALSE(root.isNull());
        ContentKind kind;
        // The meaning of the returned pointer depends on the kind, so the kind is asserted before
        // the cast to text. Content positions count text and elements alike, while childAt counts
        // just elements: the mark is content 0, and the declaration after it is still child 0.
        void *first = contentAt(root.record(), 0, &kind);
        ASSERT_EQ(CONTENT_TEXT, kind);
        EXPECT_STREQ("\xef\xbb\xbf", static_cast<const char *>(first));
        EXPECT_STREQ("xml", root.childAt(0).elementName());
    }
}

TEST(LoadDocumentFile, LargeFileIsConvertedWhole)
{
    std::string path = dataPath("utf16le_large.xml");
    // Guards the fixture: if it were not longer than the part looked at for detection, the test
    // would no longer show that the text behind that part is converted too.
    ASSERT_GT(readFile(path).size(), static_cast<size_t>(UTF16_DETECT_LIMIT));
    ElementHandle system = loadDocumentFile(path.c_str(), "System", nullptr);
    ElementHandle page = system.childNamed("page");
    ASSERT_EQ(300, page.childCount());
    // The last of the 300 children is checked because it lies near the end of the file, where a
    // conversion that stopped early would show first.
    EXPECT_STREQ("p299", page.childAt(299).attributeNamed("name"));
    EXPECT_STREQ("299", page.childAt(299).attributeNamed("value"));
}

TEST(LoadDocumentFile, OneByteFileIsNotConverted)
{
    ParseReport parse{PARSE_ERR_NONE, -1, -1, 0};
    EXPECT_TRUE(loadDocumentFile(dataPath("one_byte.xml").c_str(), "System", &parse).isNull());
    // A UTF-16 unit needs two bytes, so the single byte goes to the parser as it is. The error
    // lies just past it, at column 2.
    EXPECT_EQ(PARSE_ERR_START_TAG_NAME, parse.error);
    EXPECT_EQ(1, parse.line);
    EXPECT_EQ(2, parse.column);
}

TEST(DetectUtf16, Fixtures)
{
    // Three rows are found without a byte-order mark, one of them big-endian. The UTF-8 mark does
    // not make a file UTF-16, and files of no or one byte are too short to hold a unit.
    const struct
    {
        const char *file;
        Utf16Kind kind;
    } cases[] = {
        {"utf16le_bom.xml", UTF16_LITTLE_ENDIAN},
        {"utf16be_bom.xml", UTF16_BIG_ENDIAN},
        {"utf16le_nobom.xml", UTF16_LITTLE_ENDIAN},
        {"utf16le_odd.xml", UTF16_LITTLE_ENDIAN},
        {"utf16le_large.xml", UTF16_LITTLE_ENDIAN},
        {"utf16le_accent.xml", UTF16_LITTLE_ENDIAN},
        {"utf16le_astral.xml", UTF16_LITTLE_ENDIAN},
        {"utf16le_unpaired.xml", UTF16_LITTLE_ENDIAN},
        {"ascii.xml", UTF16_NONE},
        {"utf16be_nobom.xml", UTF16_BIG_ENDIAN},
        {"utf16le_nobom_cyrillic.xml", UTF16_LITTLE_ENDIAN},
        {"utf8.xml", UTF16_NONE},
        {"utf8_bom.xml", UTF16_NONE},
        {"empty.xml", UTF16_NONE},
        {"one_byte.xml", UTF16_NONE},
    };
    for (const auto &c : cases)
    {
        std::string bytes = readFile(dataPath(c.file));
        // The size is passed along because UTF-16 text is full of zero bytes, at which a C string
        // would end.
        EXPECT_EQ(c.kind, detectUtf16(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()))
            << c.file;
    }
}

TEST(DetectUtf16, LooksOnlyAtTheFirstBytes)
{
    std::string asciiText;
    // One line has 33 bytes, so the loop stops at 2728 lines or 90024 bytes, and the wide form has
    // twice as many. Both must be longer than the detection limit, or substr would cut nothing
    // off.
    while (asciiText.size() < 90000)
        asciiText += "<param name=\"speed\" value=\"3\"/>\r\n";
    std::u16string wideText(asciiText.begin(), asciiText.end());
    std::string wideBytes = utf16le(wideText);

    // The two texts are joined exactly at the limit, so in each case the part behind it
    // contradicts the expected answer. Looking further than the limit could tip the result.
    std::string wideFirst = wideBytes.substr(0, UTF16_DETECT_LIMIT) + asciiText;
    EXPECT_EQ(UTF16_LITTLE_ENDIAN,
              detectUtf16(reinterpret_cast<const unsigned char *>(wideFirst.data()), wideFirst.size()));
    std::string asciiFirst = asciiText.substr(0, UTF16_DETECT_LIMIT) + wideBytes;
    EXPECT_EQ(UTF16_NONE, detectUtf16(reinterpret_cast<const unsigned char *>(asciiFirst.data()), asciiFirst.size()));
}

TEST(ConvertUtf16ToUtf8, CodeUnitsInBothByteOrders)
{
    struct ConversionCase
    {
        std::u16string units;
        std::string utf8;
    };
    // The rows step through the lengths: U+07FF is the last to take two bytes, U+0800 the first to
    // take three. The pair D834 DD1E gives 0x10000 + (0x34 << 10) + 0x11E = U+1D11E in four bytes.
    // In the last row D800 is replaced alone and does not swallow the unit after it, so the pair
    // behind it is still read. U+FEFF is converted like any other character.
    const ConversionCase cases[] = {
        {u"", ""},
        {u"A<b>", "A<b>"},
        {u"\u0080\u00e9\u07ff", "\xc2\x80\xc3\xa9\xdf\xbf"},
        {u"\u0800\u20ac\ufeff\uffff", "\xe0\xa0\x80\xe2\x82\xac\xef\xbb\xbf\xef\xbf\xbf"},
        {u"\U0001D11E\U0010FFFF\U00010000", "\xf0\x9d\x84\x9e\xf4\x8f\xbf\xbf\xf0\x90\x80\x80"},
        // Unpaired surrogates: a high one before a letter, a low one alone,
        // a high one before another high one, and a high one at the end.
        {std::u16string{0xd800, u'x', 0xdc00, 0xd800, 0xd834, 0xdd1e, 0xdbff},
         "\xef\xbf\xbdx\xef\xbf\xbd\xef\xbf\xbd\xf0\x9d\x84\x9e\xef\xbf\xbd"},
    };
    for (const ConversionCase &c : cases)
    {
        for (Utf16Kind kind : {UTF16_LITTLE_ENDIAN, UTF16_BIG_ENDIAN})
        {
            SCOPED_TRACE(testing::PrintToString(c.utf8) + (kind == UTF16_BIG_ENDIAN ? " BE" : " LE"));
            std::string bytes;
            for (char16_t unit : c.units)
            {
                // Both byte orders are made from the same units, so the expected text is the same
                // and a mistake in one order stands out.
                char low = static_cast<char>(unit & 0xff), high = static_cast<char>(unit >> 8);
                bytes += kind == UTF16_LITTLE_ENDIAN ? low : high;
                bytes += kind == UTF16_LITTLE_ENDIAN ? high : low;
            }
            // Counts 16-bit units, not bytes, as both the capacity and the conversion expect. For
            // the empty row the capacity must still leave room for the terminator checked below.
            size_t units = c.units.size();
            // Exactly the advertised capacity, so that an overrun is a sanitizer error.
            char *output = static_cast<char *>(malloc(utf16ToUtf8Capacity(units)));
            size_t written = convertUtf16ToUtf8(reinterpret_cast<const unsigned char *>(bytes.data()), units, kind,
                                                output);
            EXPECT_EQ(c.utf8, std::string(output, written));
            EXPECT_EQ('\0', output[written]);
            free(output);
        }
    }
}

TEST(ConvertUtf16ToUtf8, WorstCaseFitsTheCapacity)
{
    const size_t units = 4000;
    // Three bytes per unit is the worst case: a character from U+0800 to U+FFFF takes three bytes
    // for one unit, while a surrogate pair takes four for two. For 4000 units that makes 12000
    // bytes, and 12001 with the terminator.
    EXPECT_GE(utf16ToUtf8Capacity(units), 3 * units + 1);
    std::u16string euros(units, u'\u20ac');
    std::string bytes = utf16le(euros);
    char *output = static_cast<char *>(malloc(utf16ToUtf8Capacity(units)));
    EXPECT_EQ(3 * units,
              convertUtf16ToUtf8(reinterpret_cast<const unsigned char *>(bytes.data()), units, UTF16_LITTLE_ENDIAN,
                                 output));
    EXPECT_EQ('\0', output[3 * units]);
    free(output);
}
