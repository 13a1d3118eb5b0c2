// Detection and conversion of UTF-16 text, for the file loader.
// In memory the library's text is UTF-8.
#ifndef QUORVEX_UTF16_H
#define QUORVEX_UTF16_H

#include <stddef.h>

enum Utf16Kind
{
    UTF16_NONE = 0,
    UTF16_LITTLE_ENDIAN = 1,
    UTF16_BIG_ENDIAN = 2
};

// How many leading bytes the detection looks at, at most.
enum
{
    UTF16_DETECT_LIMIT = 10000
};

// Answers whether the first min(size, UTF16_DETECT_LIMIT) bytes look like
// UTF-16 text, and in which byte order:
// - FF FE starts little-endian text, FE FF big-endian text (the loader has
//   refused FF FE 00 00, a UTF-32 mark, before it asks);
// - without a mark, the first character decides: an ASCII character with a
//   zero high byte, "<" 00 or 00 "<" as an XML document starts, gives the
//   byte order, and the rest confirms it when it holds a ">" in that order
//   and zero bytes fall on the high side at least eight times as often as
//   on the low side. Text in an 8-bit encoding holds no zero byte, and text
//   in any language keeps its markup's zero high bytes, so this holds for
//   text that is mostly non-ASCII too.
Utf16Kind detectUtf16(const unsigned char *bytes, size_t size);

// Output capacity that convertUtf16ToUtf8 needs for `units` code units,
// terminator included: the worst case is 3 bytes per unit.
size_t utf16ToUtf8Capacity(size_t units);

// Converts `units` code units (a byte-order mark included, like any other
// character) to UTF-8 in `output`, which holds utf16ToUtf8Capacity(units)
// bytes. Unpaired surrogates become U+FFFD. Returns the bytes written; the
// output is NUL-terminated after them.
size_t convertUtf16ToUtf8(const unsigned char *bytes, size_t units, Utf16Kind kind, char *output);

#endif
