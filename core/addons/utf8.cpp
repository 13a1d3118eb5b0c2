// UTF-8 well-formedness, with ASCII, most of any document, taken a word at a
// time, and the encoding of one code point.
#include "utf8.h"

#include <stdint.h>
#include <string.h>

// Validates text by stepping over it with the lengths that utf8SequenceLength returns, where a 0
// ends the check at once; encodeUtf8 works the other way, shares no state with them and refuses
// the same surrogates and out-of-range values.
int utf8SequenceLength(const unsigned char *s)
{
    const unsigned char lead = s[0];
    if (lead < 0x80)
        return 1;
    int length;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would encode less than 0x800; after 0xED one above
        // 0x9F would give a surrogate.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return 0;

    if (s[1] < low || s[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    return length;
}

int isWellFormedUtf8(const char *text, size_t length)
{
    const unsigned char *s = (const unsigned char *)text;
    const unsigned char *end = s + length;
    while (s < end)
    {
        uint64_t word;
        // The size test must come first, or the copy could read beyond the text. memcpy allows any
        // alignment, and the mask finds a non-ASCII byte in either byte order.
        if (end - s >= 8 && (memcpy(&word, s, 8), (word & 0x8080808080808080ull) == 0))
        {
            s += 8;
            continue;
        }
        // The NUL after the text stops a sequence cut off by its end.
        const int sequence = utf8SequenceLength(s);
        if (sequence == 0)
            return 0;
        s += sequence;
    }
    return 1;
}

int encodeUtf8(unsigned long codePoint, char *out)
{
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    if (codePoint < 0x80)
    {
        out[0] = (char)codePoint;
        return 1;
    }
    if (codePoint < 0x800)
    {
        // U+00E9 gives 0xC3 0xA9.
        out[0] = (char)(0xC0 | codePoint >> 6);
        out[1] = (char)(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000)
    {
        out[0] = (char)(0xE0 | codePoint >> 12);
        out[1] = (char)(0x80 | (codePoint >> 6 & 0x3F));
        out[2] = (char)(0x80 | (codePoint & 0x3F));
        return 3;
    }
    // U+1F600 gives 0xF0 0x9F 0x98 0x80.
    out[0] = (char)(0xF0 | codePoint >> 18);
    out[1] = (char)(0x80 | (codePoint >> 12 & 0x3F));
    out[2] = (char)(0x80 | (codePoint >> 6 & 0x3F));
    out[3] = (char)(0x80 | (codePoint & 0x3F));
    return 4;
}
