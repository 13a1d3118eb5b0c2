/*
 * Chooses between UTF-8 and Windows-1252 for a document and converts its text between bytes, code
 * points and UTF-8. One table of 32 code points serves both directions of Windows-1252: indexed by
 * byte to read, searched by code point to write. The choice is made once from the declaration or a
 * count over the tree, and callers then pass it to the conversions. The last functions find
 * characters that a document must not hold and word the messages about characters that cannot be
 * saved.
 */
#include "textEncoding.h"

#include "utf8.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{
const char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Windows-1252 for the bytes 0x80 to 0x9F; every other byte is the code point
// of the same value. The five bytes that the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same value, so that
// every byte string has a reading and every reading writes back the same bytes.
const char32_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

std::u32string DecodeUtf8(const unsigned char *s, const unsigned char *end)
{
    std::u32string text;
    text.reserve(end - s);
    while (s < end)
    {
        const int length = utf8SequenceLength(s);
        if (length == 0)
        {
            // Only one byte is skipped, so a valid sequence right after a bad byte is still read;
            // two bad bytes give two replacement characters.
            text += REPLACEMENT_CHARACTER;
            ++s;
            continue;
        }
        // The shift leaves the payload bits of the lead byte. For C2 B5 the length is 2 and the
        // mask 0x1F, giving 2; the loop then makes 2 * 64 + 0x35 = 0xB5, "µ".
        char32_t c = length == 1 ? s[0] : s[0] & (0x7F >> length);
        for (int i = 1; i < length; ++i)
            c = (c << 6) | (s[i] & 0x3F);
        text += c;
        s += length;
    }
    return text;
}

std::u32string DecodeWindows1252(const unsigned char *s, const unsigned char *end)
{
    std::u32string text;
    text.reserve(end - s);
    for (; s < end; ++s)
        text += *s >= 0x80 && *s <= 0x9F ? WINDOWS_1252_HIGH[*s - 0x80] : char32_t(*s);
    return text;
}

bool EncodeUtf8(char32_t c, std::string &out)
{
    char bytes[UTF8_MAX_SEQUENCE];
    // A length of 0 means the character has no UTF-8 form: nothing is appended and the result is
    // false.
    const int length = encodeUtf8(c, bytes);
    out.append(bytes, length);
    return length > 0;
}

bool EncodeWindows1252(char32_t c, std::string &out)
{
    // U+0080 to U+009F must not take this short way, since most of those byte values mean other
    // characters. U+0081 is found in the table and gives 0x81, but U+0080 is in no slot and is
    // refused.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    {
        out += static_cast<char>(c);
        return true;
    }
    // The slot number is the byte's distance from 0x80: U+2122 sits in slot 25 and becomes 0x99.
    for (int i = 0; i < 32; ++i)
        if (WINDOWS_1252_HIGH[i] == c)
        {
            out += static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

// How much of a text reads as UTF-8 beyond ASCII, and how much does not.
struct Utf8Tally
{
    size_t sequences = 0;    // valid sequences of two bytes or more
    size_t invalidBytes = 0; // bytes that begin no valid sequence
};

void TallyUtf8(const char *bytes, Utf8Tally &tally)
{
    if (!bytes)
        return;
    for (const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes); *s;)
    {
        // ASCII reads the same in both encodings, so it counts for neither side.
        if (*s < 0x80)
        {
            ++s;
            continue;
        }
        const int length = utf8SequenceLength(s);
        // A "µ" stored as C2 B5 adds one sequence, while a lone B5 adds one invalid byte.
        if (length == 0)
        {
            ++tally.invalidBytes;
            ++s;
            continue;
        }
        ++tally.sequences;
        s += length;
    }
}

// Adds to one tally over the whole subtree, recursing once per level of nesting.
void TallySubtree(const ElementData *element, Utf8Tally &tally)
{
    TallyUtf8(element->name, tally);
    for (int i = 0; i < element->attributeCount; ++i)
    {
        TallyUtf8(element->attributes[i].name, tally);
        TallyUtf8(element->attributes[i].value, tally);
    }
    for (int i = 0; i < element->textCount; ++i)
        TallyUtf8(element->texts[i], tally);
    for (int i = 0; i < element->clearCount; ++i)
        TallyUtf8(element->clears[i].value, tally);
    for (int i = 0; i < element->childCount; ++i)
        TallySubtree(element->children[i], tally);
}

// An encoding's name as it compares: ASCII letters in lower case, and no
// "-", "_" or blank, so that "ISO_8859-1" and "iso88591" are the same name.
std::string SpellingOf(const char *name)
{
    std::string spelling;
    // Case is folded by hand for ASCII only, so the result does not depend on the locale.
    for (const char *c = name; *c; ++c)
        if (*c != '-' && *c != '_' && *c != ' ')
            spelling += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    return spelling;
}

// The encoding a declaration names, if it is one of ours.
bool DeclaredEncoding(const char *declared, DocumentEncoding *encoding)
{
    if (!declared || !*declared)
        return false;
    const std::string spelling = SpellingOf(declared);
    if (spelling == "utf8")
    {
        *encoding = DocumentEncoding::Utf8;
        return true;
    }
    // These must be written as SpellingOf leaves them, in lower case without "-", "_" or blanks,
    // or they would never match. US-ASCII is a subset of Windows-1252, and ISO-8859-1 differs from
    // it only in the bytes 0x80 to 0x9F.
    for (const char *name : {"windows1252", "cp1252", "iso88591", "latin1", "usascii"})
        if (spelling == name)
        {
            *encoding = DocumentEncoding::Windows1252;
            return true;
        }
    return false;
}

// What names a Windows-1252 document's encoding for other readers.
const char WINDOWS_1252_DECLARATION[] = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n";
} // namespace

DocumentEncoding DetectDocumentEncoding(const ElementHandle &system, bool textIsUtf8, const char *declared)
{
    // Has no value until DeclaredEncoding returns true, so it is read only then.
    DocumentEncoding encoding;
    if (DeclaredEncoding(declared, &encoding))
        return encoding;
    if (textIsUtf8 || system.isNull())
        return DocumentEncoding::Utf8;
    Utf8Tally tally;
    TallySubtree(system.record(), tally);
    // A tie goes to UTF-8, so a tree of pure ASCII, 0 against 0, is UTF-8.
    return tally.sequences >= tally.invalidBytes ? DocumentEncoding::Utf8 : DocumentEncoding::Windows1252;
}

char *SavedDocumentText(const ElementHandle &system, DocumentEncoding encoding, size_t *length)
{
    char *text = system.serializeTree(1, length);
    if (!text || encoding != DocumentEncoding::Windows1252)
        return text;
    const size_t declarationLength = sizeof WINDOWS_1252_DECLARATION - 1;
    // Makes room for the declaration, the text and its terminator. From here on `text` may no
    // longer be valid unless the call fails.
    char *declared = static_cast<char *>(realloc(text, declarationLength + *length + 1));
    if (!declared)
    {
        // A failed realloc leaves the old block allocated, and the caller gets only null, so it is
        // released here.
        free(text);
        return nullptr;
    }
    // The two ranges can overlap, which memcpy does not allow. The extra byte carries the
    // terminator along, and the text must move before the declaration is written over its start.
    memmove(declared + declarationLength, declared, *length + 1);
    memcpy(declared, WINDOWS_1252_DECLARATION, declarationLength);
    *length += declarationLength;
    return declared;
}

const char *EncodingName(DocumentEncoding encoding)
{
    switch (encoding)
    {
    case DocumentEncoding::Utf8:
        return "UTF-8";
    case DocumentEncoding::Windows1252:
        return "Windows-1252";
    }
    return "";
}

std::u32string CharactersFromBytes(const char *bytes, size_t length, DocumentEncoding encoding)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes);
    if (encoding == DocumentEncoding::Windows1252)
        return DecodeWindows1252(s, s + length);
    return DecodeUtf8(s, s + length);
}

bool AppendCharacterBytes(char32_t character, DocumentEncoding encoding, std::string &bytes)
{
    return encoding == DocumentEncoding::Windows1252 ? EncodeWindows1252(character, bytes)
                                                     : EncodeUtf8(character, bytes);
}

void AppendUtf8FromBytes(const char *bytes, size_t length, DocumentEncoding encoding, std::string &utf8)
{
    if (encoding == DocumentEncoding::Utf8)
    {
        utf8.append(bytes, length);
        return;
    }
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes);
    // Every byte of 0x80 or more grows to two or three bytes: 0x80 becomes E2 82 AC, the euro
    // sign.
    for (const unsigned char *end = s + length; s < end; ++s)
        if (*s < 0x80)
            utf8 += static_cast<char>(*s);
        else
            EncodeUtf8(*s <= 0x9F ? WINDOWS_1252_HIGH[*s - 0x80] : char32_t(*s), utf8);
}

std::string Utf8Of(const char *bytes, DocumentEncoding encoding)
{
    std::string utf8;
    if (bytes)
        AppendUtf8FromBytes(bytes, strlen(bytes), encoding, utf8);
    return utf8;
}

bool BytesFromUtf8(std::string_view utf8, DocumentEncoding encoding, std::string *bytes, char32_t *unwritable)
{
    if (encoding == DocumentEncoding::Utf8)
    {
        *bytes = std::string(utf8);
        return true;
    }
    // Malformed text is reported as U+FFFD even when a character before the bad byte could not be
    // written either.
    if (!isWellFormedUtf8(utf8.data(), utf8.size()))
    {
        *unwritable = REPLACEMENT_CHARACTER;
        return false;
    }
    // Collected apart, so that `bytes` stays untouched on failure: for "aΩ" the "a" is already
    // encoded when "Ω" is refused.
    std::string encoded;
    encoded.reserve(utf8.size());
    for (char32_t c : CharactersFromBytes(utf8.data(), utf8.size(), DocumentEncoding::Utf8))
        if (!AppendCharacterBytes(c, encoding, encoded))
        {
            *unwritable = c;
            return false;
        }
    *bytes = std::move(encoded);
    return true;
}

char32_t DisallowedCharacter(std::string_view bytes, DocumentEncoding encoding)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes.data());
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // Testing single bytes is enough, as the bytes of a multi-byte UTF-8 sequence are all 0x80
        // or more. A zero byte is passed over, because 0 as a result means that nothing was found.
        if (s[i] != 0 && s[i] < 0x20 && s[i] != '\t' && s[i] != '\n' && s[i] != '\r')
            return s[i];
        // U+FFFE and U+FFFF, EF BF BE and EF BF BF; Windows-1252 cannot hold them.
        if (encoding == DocumentEncoding::Utf8 && s[i] == 0xEF && i + 2 < bytes.size() && s[i + 1] == 0xBF &&
            (s[i + 2] == 0xBE || s[i + 2] == 0xBF))
            return s[i + 2] == 0xBE ? 0xFFFE : 0xFFFF;
    }
    return 0;
}

std::string DisallowedReason(char32_t character)
{
    char code[16];
    // Pads to at least four digits, so 1 prints as 0001, while a larger value such as 1F600 keeps
    // all its digits.
    snprintf(code, sizeof code, "%04X", static_cast<unsigned>(character));
    return std::string(character < 0x20 ? "holds the control character U+" : "holds the noncharacter U+") + code;
}

std::string UnwritableReason(char32_t character, DocumentEncoding encoding)
{
    std::string shown;
    // A character without a UTF-8 form is shown as U+FFFD, but the code in the message is still
    // its own.
    if (!EncodeUtf8(character, shown))
        EncodeUtf8(REPLACEMENT_CHARACTER, shown);
    char code[16];
    snprintf(code, sizeof code, "%04X", static_cast<unsigned>(character));
    return "cannot write \"" + shown + "\" (U+" + code + ") in " + EncodingName(encoding);
}
