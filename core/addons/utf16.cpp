// UTF-16 detection by byte-order mark or by the zero bytes of ASCII
// characters, and conversion to UTF-8 with U+FFFD for unpaired surrogates.
#include "utf16.h"

#include "utf8.h"

static unsigned readUnit(const unsigned char *bytes, Utf16Kind kind)
{
    return kind == UTF16_BIG_ENDIAN ? (unsigned)(bytes[0] << 8 | bytes[1]) : (unsigned)(bytes[1] << 8 | bytes[0]);
}

Utf16Kind detectUtf16(const unsigned char *bytes, size_t size)
{
    if (size > UTF16_DETECT_LIMIT)
        size = UTF16_DETECT_LIMIT;
    if (size < 2)
        return UTF16_NONE;
    if (bytes[0] == 0xFF && bytes[1] == 0xFE)
        return UTF16_LITTLE_ENDIAN;
    if (bytes[0] == 0xFE && bytes[1] == 0xFF)
        return UTF16_BIG_ENDIAN;

    // Without a mark: the first character names the candidate byte order.
    Utf16Kind candidate;
    if (bytes[0] != 0 && bytes[0] < 0x80 && bytes[1] == 0)
        candidate = UTF16_LITTLE_ENDIAN;
    else if (bytes[0] == 0 && bytes[1] != 0 && bytes[1] < 0x80)
        candidate = UTF16_BIG_ENDIAN;
    else
        return UTF16_NONE;
    // An odd last byte is left out of the count.
    size_t units = size / 2;
    size_t zeroHigh = 0;
    size_t zeroLow = 0;
    bool closesATag = false;
    // Offset of the high byte within a unit; 1 - high is then the low byte's offset.
    const size_t high = candidate == UTF16_LITTLE_ENDIAN ? 1 : 0;
    for (size_t i = 0; i < units; i++)
    {
        zeroHigh += bytes[2 * i + high] == 0;
        zeroLow += bytes[2 * i + 1 - high] == 0;
        closesATag |= bytes[2 * i + high] == 0 && bytes[2 * i + 1 - high] == '>';
    }
    // The comparison is strict: with 80 zero high bytes, 9 zero low bytes pass (72 < 80) but 10 do
    // not (80 < 80).
    return closesATag && zeroLow * 8 < zeroHigh ? candidate : UTF16_NONE;
}

size_t utf16ToUtf8Capacity(size_t units)
{
    // A surrogate pair takes two units but only 4 bytes, so 3 per unit covers it; the 1 is for the
    // terminator.
    return units * 3 + 1;
}

size_t convertUtf16ToUtf8(const unsigned char *bytes, size_t units, Utf16Kind kind, char *output)
{
    const unsigned REPLACEMENT = 0xFFFD;
    char *out = output;
    for (size_t i = 0; i < units; i++)
    {
        unsigned unit = readUnit(bytes + 2 * i, kind);
        unsigned codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            // A high surrogate in the last unit gets 0 here, which is no low surrogate, so it is
            // replaced without reading past the input.
            unsigned low = i + 1 < units ? readUnit(bytes + 2 * (i + 1), kind) : 0;
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra i++ consumes the
                // low half; after an unpaired high surrogate the next unit is read on its own.
                codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i++;
            }
            else
                codePoint = REPLACEMENT;
        }
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            codePoint = REPLACEMENT;
        out += encodeUtf8(codePoint, out);
    }
    *out = 0;
    return (size_t)(out - output);
}
