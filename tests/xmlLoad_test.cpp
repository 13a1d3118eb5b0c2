// File loading: the printed report, UTF-16 detection and conversion, and the
// encoding fixtures in the data directory.
#include "utf16.h"
#include "xmlParser.h"
#include "scratchFolder.h"
#include "xmlTestSupport.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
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

// The literals are split after \xa9 and \xb0 because e and C are hexadecimal digits and would be
// read as part of the escape. The r of "rature" is not one, so that literal needs no split.
const char savedAccentDocument[] = "<System>\n"
                                   "\t<page name=\"Entr\xc3\xa9" "e\">\n"
                                   "\t\t<param name=\"temp\xc3\xa9rature\" value=\"20\" units=\"\xc2\xb0" "C\"/>\n"
                                   "\t</page>\n"
                                   "</System>\n";

// What one call to openDocumentReporting returned, together with what it wrote to standard output.
struct Captured
{
    ElementHandle document;
    std::string printed;
};

// Runs the call with standard output redirected. Only one capture can be active at a time, so it
// is ended here before returning, and a test may call this several times in a row.
Captured openCapturing(const std::string &path, const char *tag)
{
    Captured result;
    testing::internal::CaptureStdout();
    result.document = openDocumentReporting(path.c_str(), tag);
    // Pushes out what stdio still buffers, so that it lands in the captured text.
    fflush(stdout);
    result.printed = testing::internal::GetCapturedStdout();
    return result;
}

// The three lines expected for an error in a file. What is printed before or after them, such as
// the line that names the tag, is added by the caller.
std::string report(const std::string &path, const char *message, int line, int column)
{
    // Two 32-bit numbers take at most 11 characters each, which makes 41 for the whole line, so it
    // is not cut short.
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
    // Spelled out in full and not built by report(), so the layout is checked here independently
    // of that helper.
    EXPECT_EQ("XML Parsing error inside file '" + path + "'.\nError: File not found\nAt line 0, column 0.\n",
              opened.printed);

    // The position starts at -1 so that the zeros expected below must have been written by the
    // call.
    ParseReport parse{PARSE_ERR_NONE, -1, -1, 0};
    EXPECT_TRUE(loadDocumentFile(path.c_str(), "System", &parse).isNull());
    EXPECT_EQ(PARSE_ERR_FILE_NOT_FOUND, parse.error);
    EXPECT_EQ(0, parse.line);
    EXPECT_EQ(0, parse.column);
    // The report is optional: a null pointer is accepted and the result is still a null handle.
    EXPECT_TRUE(loadDocumentFile(path.c_str(), "System", nullptr).isNull());
}

// The same empty file is an error or a valid document, depending on whether a tag is asked for.
TEST(OpenDocumentReporting, EmptyFile)
{
    std::string path = dataPath("empty.xml");
    Captured withTag = openCapturing(path, "System");
    EXPECT_TRUE(withTag.document.isNull());
    EXPECT_EQ(report(path, "First Tag not found", 0, 0) + "Tag is 'System'.\n", withTag.printed);

    // Without a tag an empty file is an empty document, and nothing is printed.
    Captured whole = openCapturing(path, "");
    ASSERT_FALSE(whole.document.isNull());
    // A document without a name or content is still a handle that is not null, which is what sets
    // it apart from a failed load.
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
    // The column lies one past the last character read. In the first row the tab is column 1 and
    // the stray ">" is 7, so 8 is reported; in the second the closing quote is 22, so 23 is. The
    // deep document has one "<a>" too many, and its last tag name ends at column 3 *
    // MAX_NESTING_DEPTH + 2. A "\r\n" counts as one line end.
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
        std::string path = folder / c.file;
        scratch::writeFile(path, c.bytes);
        Captured opened = openCapturing(path, "System");
        EXPECT_TRUE(opened.document.isNull());
        // The report contains the path as it was passed in, so the expected text is built from the
        // same scratch path.
        EXPECT_EQ(c.printedBefore + report(path, c.message, c.line, c.column), opened.printed);
    }
}

// Files that differ in encoding and byte-order mark must come out as the same UTF-8 text. The mark
// does not show in it, because the element System is asked for and the mark stands before it.
TEST(LoadDocumentFile, EncodingFixtures)
{
    struct LoadCase
    {
        const char *file;
        const char *saved;
    };
    // In the astral file a surrogate pair becomes one four-byte character. In the unpaired file
    // each lone surrogate becomes U+FFFD, the bytes EF BF BD, while the x and y between them are
    // kept.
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
        // The odd last byte (">") takes no part: the start tag stays unfinished.
        {"utf16le_odd.xml", "<System>\n\t<param name=\"speed\"/>\n</System>\n"},
    };
    for (const LoadCase &c : cases)
    {
        SCOPED_TRACE(c.file);
        ParseReport parse{PARSE_ERR_NONE, -1, -1, 0};
        ElementHandle system = loadDocumentFile(dataPath(c.file).c_str(), "System", &parse);
        EXPECT_EQ(PARSE_ERR_NONE, parse.error);
        EXPECT_EQ(c.saved, serialized(system, 1));
    }
}

// Without a tag the whole document is returned, so what precedes the root element can be seen: the
// mark, converted like any other character to EF BB BF, is kept as text.
TEST(LoadDocumentFile, ByteOrderMarkLandsBeforeTheRootElement)
{
    const char *files[] = {"utf16le_bom.xml", "utf16be_bom.xml"};
    for (const char *file : files)
    {
        SCOPED_TRACE(file);
        ElementHandle root = loadDocumentFile(dataPath(file).c_str(), nullptr, nullptr);
        ASSERT_FALSE(root.isNull());
        ContentKind kind;
        void *first = contentAt(root.record(), 0, &kind);
        // Must be known before the cast below, since contentAt returns an untyped pointer and
        // tells through kind what it points to.
        ASSERT_EQ(CONTENT_TEXT, kind);
        EXPECT_STREQ("\xef\xbb\xbf", static_cast<const char *>(first));
        // contentAt counts texts as well, childAt counts elements alone, so the declaration is
        // child 0 although the mark comes before it.
        EXPECT_STREQ("xml", root.childAt(0).elementName());
    }
}

TEST(LoadDocumentFile, LargeFileIsConvertedWhole)
{
    std::string path = dataPath("utf16le_large.xml");
    // Guards the fixture: a file within the detection limit would not show that conversion goes on
    // beyond it.
    ASSERT_GT(readFile(path).size(), static_cast<size_t>(UTF16_DETECT_LIMIT));
    ElementHandle system = loadDocumentFile(path.c_str(), "System", nullptr);
    ElementHandle page = system.childNamed("page");
    // Fatal, because the last child is read next. That child, number 299, shows that the end of
    // the file was converted too.
    ASSERT_EQ(300, page.childCount());
    EXPECT_STREQ("p299", page.childAt(299).attributeNamed("name"));
    EXPECT_STREQ("299", page.childAt(299).attributeNamed("value"));
}

// One byte cannot hold a UTF-16 code unit, so the parser gets it as it is. Column 2 is one past
// that single character.
TEST(LoadDocumentFile, OneByteFileIsNotConverted)
{
    ParseReport parse{PARSE_ERR_NONE, -1, -1, 0};
    EXPECT_TRUE(loadDocumentFile(dataPath("one_byte.xml").c_str(), "System", &parse).isNull());
    EXPECT_EQ(PARSE_ERR_START_TAG_NAME, parse.error);
    EXPECT_EQ(1, parse.line);
    EXPECT_EQ(2, parse.column);
}

// Little-endian text is recognised without a mark and with an odd number of bytes. A UTF-8 mark
// does not make a file UTF-16, and files of no or one byte are accepted as input.
TEST(DetectUtf16, Fixtures)
{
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
        {"utf8.xml", UTF16_NONE},
        {"utf8_bom.xml", UTF16_NONE},
        {"empty.xml", UTF16_NONE},
        {"one_byte.xml", UTF16_NONE},
    };
    for (const auto &c : cases)
    {
        std::string bytes = readFile(dataPath(c.file));
        EXPECT_EQ(c.kind, detectUtf16(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()))
            << c.file;
    }
}

TEST(DetectUtf16, LooksOnlyAtTheFirstBytes)
{
    std::string asciiText;
    // Each line is 33 bytes long, so the loop stops at 90024 bytes, and the UTF-16 form of the
    // text has 180048.
    while (asciiText.size() < 90000)
        asciiText += "<param name=\"speed\" value=\"3\"/>\r\n";
    std::u16string wideText(asciiText.begin(), asciiText.end());
    std::string wideBytes = utf16le(wideText);

    // The two inputs are opposites: one starts as UTF-16 and goes on as ASCII, the other the
    // reverse. In both, what follows the limit contradicts the start, so reading further could
    // change the answer.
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
    // A high surrogate without its partner uses up only itself. In the last row the second D800
    // becomes U+FFFD, and the D834 after it still pairs with DD1E to give U+1D11E.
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
                char low = static_cast<char>(unit & 0xff), high = static_cast<char>(unit >> 8);
                bytes += kind == UTF16_LITTLE_ENDIAN ? low : high;
                bytes += kind == UTF16_LITTLE_ENDIAN ? high : low;
            }
            // The converter and the capacity both count code units, not bytes; the input holds
            // twice as many bytes.
            size_t units = c.units.size();
            // Exactly the advertised capacity, so that an overrun is a sanitizer error.
            char *output = static_cast<char *>(malloc(utf16ToUtf8Capacity(units)));
            size_t written = convertUtf16ToUtf8(reinterpret_cast<const unsigned char *>(bytes.data()), units, kind,
                                                output);
            // Built with the returned length, so a wrong count fails even when the bytes before it
            // are right.
            EXPECT_EQ(c.utf8, std::string(output, written));
            // The terminating zero is written but not counted in the result, so the capacity must
            // leave room for it.
            EXPECT_EQ('\0', output[written]);
            free(output);
        }
    }
}

// Three bytes for one unit is the most UTF-8 needs here: a surrogate pair gives four bytes but
// uses two units. The 4000 euro signs therefore take 12000 bytes, and 12001 with the terminating
// zero.
TEST(ConvertUtf16ToUtf8, WorstCaseFitsTheCapacity)
{
    const size_t units = 4000;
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
