// The crossing between document bytes and the toolkit's text: the one
// encoding of a document, its reading and its writing.
#include "toolkitText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks the way from bytes to text, the way back, and the choice between the two encodings. The
// decoding tests feed byte strings to TextFromBytes, the writing tests send text through
// BytesFromText, and the last test parses small documents and asks DetectDocumentEncoding about
// their System element. Expected texts are wide literals with escapes, so that they depend neither
// on the decoder under test nor on the encoding of this source. The bytes are C strings, so a zero
// byte can only end a case.
struct DecodeCase
{
    const char *what;
    const char *bytes;
    const wchar_t *text;
};

// Each byte that belongs to no valid sequence gets a replacement character of its own: the cut
// sequence E2 82 gives two, and F4 90 80 80, which would pass U+10FFFF, gives four. The length of
// the result therefore tells how many bytes were bad.
TEST(TextEncoding, Utf8BytesBecomeTheirCharactersAndOtherBytesAReplacement)
{
    const DecodeCase cases[] = {
        {"empty", "", L""},
        {"ASCII", "Time step", L"Time step"},
        {"two-byte", "\xC3\xA9t\xC3\xA9", L"\u00e9t\u00e9"},
        {"three-byte",
         "\xE2\x82\xAC"
         "5",
         L"\u20ac5"},
        {"four-byte", "\xF0\x9F\x98\x80", L"\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
        {"Latin-1 byte", "\xE9t\xE9", L"\ufffdt\ufffd"},
        {"overlong slash", "\xC0\xAF", L"\ufffd\ufffd"},
        {"UTF-16 surrogate", "\xED\xA0\x80", L"\ufffd\ufffd\ufffd"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\ufffd\ufffd\ufffd\ufffd"},
        {"sequence cut at the end", "a\xE2\x82", L"a\ufffd\ufffd"},
    };
    for (const DecodeCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextFromBytes(c.bytes, DocumentEncoding::Utf8), wxString(c.text));
        EXPECT_EQ(TextFromUtf8Bytes(c.bytes), wxString(c.text));
    }
    // A null pointer reads as empty text, just as "" does.
    EXPECT_EQ(TextFromBytes(nullptr, DocumentEncoding::Utf8), wxString());
}

// Each byte gives exactly one character, so C3 A9 becomes two characters here where UTF-8 makes
// one of them. The five bytes without a character in the code page take the code point of their
// own value, 81 becoming U+0081, which leaves no byte without a reading.
TEST(TextEncoding, Windows1252BytesBecomeTheirCharacters)
{
    const DecodeCase cases[] = {
        {"ASCII", "Time step", L"Time step"},
        {"micro, degree, euro",
         "\xB5s \xB0"
         "C \x80",
         L"\u00b5s \u00b0C \u20ac"},
        {"curly quotes", "\x93x\x94 \x91y\x92", L"\u201cx\u201d \u2018y\u2019"},
        {"undefined bytes are C1 controls", "\x81\x8D\x8F\x90\x9D", L"\u0081\u008d\u008f\u0090\u009d"},
        {"valid UTF-8 read byte by byte", "\xC3\xA9", L"\u00c3\u00a9"},
    };
    for (const DecodeCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextFromBytes(c.bytes, DocumentEncoding::Windows1252), wxString(c.text));
    }
    EXPECT_EQ(TextFromBytes(nullptr, DocumentEncoding::Windows1252), wxString());
}

// Every byte has a reading, and every reading writes back the same byte.
TEST(TextEncoding, EveryWindows1252ByteRoundTrips)
{
    // Zero is left out because it would end the string and give an empty text.
    for (int byte = 1; byte < 256; ++byte)
    {
        SCOPED_TRACE(byte);
        const char bytes[2] = {static_cast<char>(byte), '\0'};
        const wxString text = TextFromBytes(bytes, DocumentEncoding::Windows1252);
        ASSERT_EQ(text.length(), 1u);
        std::string back;
        EXPECT_TRUE(BytesFromText(text, DocumentEncoding::Windows1252, &back));
        EXPECT_EQ(back, bytes);
    }
}

// A character is refused when no byte reads back as it. U+0080 shows why the value alone is not
// enough: byte 80 exists, but it reads as the euro sign, so writing it would change the text.
TEST(TextEncoding, TextIsWrittenInTheDocumentsEncodingOrRefused)
{
    struct Case
    {
        const char *what;
        const wchar_t *text;
        DocumentEncoding encoding;
        const char *bytes;       // null: refused
        wchar_t firstUnwritable; // when refused
    };
    const Case cases[] = {
        {"UTF-8, any character", L"\u00b5s \u20ac \u03a9 \U0001F600", DocumentEncoding::Utf8,
         "\xC2\xB5s \xE2\x82\xAC \xCE\xA9 \xF0\x9F\x98\x80", 0},
        {"Windows-1252, its characters", L"\u00b5s \u00b0 \u20ac \u201cq\u201d \u00ff",
         DocumentEncoding::Windows1252, "\xB5s \xB0 \x80 \x93q\x94 \xFF", 0},
        {"Windows-1252, a Greek letter", L"a\u03a9b\u0416", DocumentEncoding::Windows1252, nullptr, 0x03A9},
        {"Windows-1252, a C1 control that the euro sign's byte stands for", L"\u0080",
         DocumentEncoding::Windows1252, nullptr, 0x0080},
        {"Windows-1252, outside the Basic Multilingual Plane", L"x\U0001F600", DocumentEncoding::Windows1252,
         nullptr, 0x1F600},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // A marker that a refused write must leave in place and a successful one must replace.
        std::string bytes = "untouched";
        wxUniChar unwritable = 0;
        const bool written = BytesFromText(wxString(c.text), c.encoding, &bytes, &unwritable);
        if (c.bytes)
        {
            EXPECT_TRUE(written);
            EXPECT_EQ(bytes, c.bytes);
        }
        else
        {
            EXPECT_FALSE(written);
            EXPECT_EQ(bytes, "untouched");
            // The first character that does not fit is the one reported: of the Greek and the
            // Cyrillic letter in one case, U+03A9 and not U+0416.
            EXPECT_EQ(unwritable.GetValue(), static_cast<wxUint32>(c.firstUnwritable));
        }
    }
}

// A recognised declared name decides first, and the Latin-1 and ASCII names all mean Windows-1252.
// Without one, or with a name such as Shift_JIS, the bytes inside System are weighed: one stray
// byte against one UTF-8 sequence stays UTF-8, two against one turn to Windows-1252. Plain ASCII
// is UTF-8.
TEST(TextEncoding, OneDecisionForTheWholeSystemElement)
{
    struct Case
    {
        const char *what;
        std::string xml;
        DocumentEncoding expected;
    };
    const Case cases[] = {
        {"ASCII only", "<System><P><G><param value='1'/></G></P></System>", DocumentEncoding::Utf8},
        {"UTF-8 everywhere",
         "<System \xC3\xA9='\xC3\xA9'><P\xC3\xA9>\xC3\xA9<!--\xC3\xA9--><param "
         "value='\xE2\x82\xAC'/></P\xC3\xA9>"
         "</System>",
         DocumentEncoding::Utf8},
        {"legacy byte in a value", "<System><P><G><param value='\xB5s'/></G></P></System>",
         DocumentEncoding::Windows1252},
        {"legacy byte in an element name", "<System><P\xE9><G/></P\xE9></System>",
         DocumentEncoding::Windows1252},
        {"legacy byte in an attribute name", "<System><P a\xE9='1'/></System>",
         DocumentEncoding::Windows1252},
        {"legacy byte in text", "<System>caf\xE9<P/></System>", DocumentEncoding::Windows1252},
        {"legacy byte in a comment", "<System><!-- \x93note\x94 --><P/></System>",
         DocumentEncoding::Windows1252},
        {"legacy byte in the System element's own attribute", "<System by='\xE9'/>",
         DocumentEncoding::Windows1252},
        {"legacy byte outside System only", "<!-- caf\xE9 --><System><P/></System><x\xE9/>",
         DocumentEncoding::Utf8},
        {"a declared ISO-8859-1 decides, whatever the bytes",
         "<?xml version='1.0' encoding='ISO-8859-1'?><System><P v='\xC3\xA9'/></System>",
         DocumentEncoding::Windows1252},
        {"a declared UTF-8 decides over stray bytes", "<?xml encoding='UTF-8'?><System><P v='\xE9\xE9'/></System>",
         DocumentEncoding::Utf8},
        {"any spelling counts", "<?xml encoding='Latin_1'?><System/>", DocumentEncoding::Windows1252},
        {"cp1252", "<?xml encoding='CP1252'?><System/>", DocumentEncoding::Windows1252},
        {"US-ASCII", "<?xml encoding='us-ascii'?><System/>", DocumentEncoding::Windows1252},
        {"another declared name is ignored", "<?xml encoding='Shift_JIS'?><System><P v='\xC3\xA9'/></System>",
         DocumentEncoding::Utf8},
        {"one stray byte beside UTF-8 units", "<System><!-- f\xF6o --><P u='\xC2\xB5m'/></System>",
         DocumentEncoding::Utf8},
        {"more stray bytes than UTF-8 sequences", "<System><P u='\xC2\xB5m' v='\xB5\xB5'/></System>",
         DocumentEncoding::Windows1252},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        ParseReport report = PARSE_REPORT_NONE;
        // The declaration stands outside the System element, so the name it gives reaches the
        // decision only through this report.
        const ElementHandle system = parseDocumentText(c.xml.c_str(), "System", &report);
        ASSERT_FALSE(system.isNull());
        EXPECT_EQ(DetectDocumentEncoding(system, false, report.declaredEncoding), c.expected);
    }
    // A null handle counts as UTF-8, the same answer as for a document without any telling byte.
    EXPECT_EQ(DetectDocumentEncoding(ElementHandle()), DocumentEncoding::Utf8);
    EXPECT_STREQ(EncodingName(DocumentEncoding::Utf8), "UTF-8");
    EXPECT_STREQ(EncodingName(DocumentEncoding::Windows1252), "Windows-1252");
}

} // namespace
