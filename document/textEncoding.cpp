#include "textEncoding.h"

#include "utf8.h"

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

bool IsValidUtf8(const char *bytes)
{
    return !bytes || isWellFormedUtf8(bytes, strlen(bytes));
}

std::u32string DecodeUtf8(const unsigned char *s, const unsigned char *end)
{
    std::u32string text;
    text.reserve(end - s);
    while (s < end)
    {
        const int length = utf8SequenceLength(s);
        if (length == 0)
        {
            text += REPLACEMENT_CHARACTER;
            ++s;
            continue;
        }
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
    const unsigned long code = static_cast<unsigned long>(c);
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return false;
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return true;
}

bool EncodeWindows1252(char32_t c, std::string &out)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    {
        out += static_cast<char>(c);
        return true;
    }
    for (int i = 0; i < 32; ++i)
        if (WINDOWS_1252_HIGH[i] == c)
        {
            out += static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

bool SubtreeIsUtf8(const ElementData *element)
{
    if (!IsValidUtf8(element->name))
        return false;
    for (int i = 0; i < element->attributeCount; ++i)
        if (!IsValidUtf8(element->attributes[i].name) || !IsValidUtf8(element->attributes[i].value))
            return false;
    for (int i = 0; i < element->textCount; ++i)
        if (!IsValidUtf8(element->texts[i]))
            return false;
    for (int i = 0; i < element->clearCount; ++i)
        if (!IsValidUtf8(element->clears[i].value))
            return false;
    for (int i = 0; i < element->childCount; ++i)
        if (!SubtreeIsUtf8(element->children[i]))
            return false;
    return true;
}
} // namespace

DocumentEncoding DetectDocumentEncoding(const ElementHandle &system, bool textIsUtf8)
{
    if (textIsUtf8 || system.isNull() || SubtreeIsUtf8(system.record()))
        return DocumentEncoding::Utf8;
    return DocumentEncoding::Windows1252;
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
