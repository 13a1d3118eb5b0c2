// The crossing between document bytes and the toolkit's text.
#include "textEncoding.h"

#include <gtest/gtest.h>

namespace
{

// Checks both directions between bytes and wxString. Bytes that are valid UTF-8 as a whole are
// read as such; otherwise each byte becomes the character with its own number. The way back always
// gives UTF-8, so legacy bytes do not return unchanged.
struct DecodeCase
{
    const char *what;
    const char *bytes;
    const wchar_t *text;
};

// One bad sequence decides for the whole string: C3 A9 FF becomes three characters, not é and a
// stray. Overlong forms, surrogates and cut sequences count as bad too.
const DecodeCase DECODE_CASES[] = {
    {"empty", "", L""},
    {"ASCII", "Time step", L"Time step"},
    {"two-byte UTF-8", "\xC3\xA9t\xC3\xA9", L"\u00e9t\u00e9"},
    {"three-byte UTF-8",
     "\xE2\x82\xAC"
     "5",
     L"\u20ac5"},
    {"four-byte UTF-8", "\xF0\x9F\x98\x80", L"\U0001F600"},
    {"highest code point", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
    {"Latin-1", "\xE9t\xE9", L"\u00e9t\u00e9"},
    {"Latin-1 micro sign", "\xB5s", L"\u00b5s"},
    {"valid UTF-8 then a stray byte", "\xC3\xA9\xFF", L"\u00c3\u00a9\u00ff"},
    {"overlong slash", "\xC0\xAF", L"\u00c0\u00af"},
    {"overlong three-byte", "\xE0\x80\xAF", L"\u00e0\u0080\u00af"},
    {"UTF-16 surrogate", "\xED\xA0\x80", L"\u00ed\u00a0\u0080"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\u00f4\u0090\u0080\u0080"},
    {"sequence cut at the end", "a\xE2\x82", L"a\u00e2\u0082"},
    {"lone continuation byte", "\x80", L"\u0080"},
};

TEST(TextEncoding, BytesBecomeTheirCharacters)
{
    for (const DecodeCase &c : DECODE_CASES)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextFromBytes(c.bytes), wxString(c.text));
    }
    // A null pointer is accepted and reads as empty text.
    EXPECT_EQ(TextFromBytes(nullptr), wxString());
}

TEST(TextEncoding, TextBecomesUtf8)
{
    const char *const valid[] = {"", "Time step", "\xC3\xA9t\xC3\xA9",
                                 "\xE2\x82\xAC"
                                 "5",
                                 "\xF0\x9F\x98\x80"};
    // For valid UTF-8 the round trip is exact, byte for byte.
    for (const char *bytes : valid)
        EXPECT_EQ(BytesFromText(TextFromBytes(bytes)), bytes);
    // A legacy 8-bit string comes back as the UTF-8 of the same characters.
    EXPECT_EQ(BytesFromText(TextFromBytes("\xE9t\xE9")), "\xC3\xA9t\xC3\xA9");
}

} // namespace
