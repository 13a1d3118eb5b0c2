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
// UTF-16 text, and in which byte order.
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
