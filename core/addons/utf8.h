// Well-formed UTF-8: what the loader reports of the text it read, and what
// callers that decode the tree's strings check them against. Overlong forms,
// surrogates and code points above U+10FFFF are not UTF-8.
#ifndef QUORVEX_UTF8_H
#define QUORVEX_UTF8_H

#include <stddef.h>

// Length of the well-formed sequence that starts at `s`, or 0 when none does.
// Reads past a byte only when it belongs to the sequence, so a terminator
// ends the reading.
int utf8SequenceLength(const unsigned char *s);

// Whether the first `length` bytes of `text`, which a NUL follows, are
// well-formed UTF-8 from end to end.
int isWellFormedUtf8(const char *text, size_t length);

// The most bytes that one code point takes in UTF-8.
#define UTF8_MAX_SEQUENCE 4

// Writes the UTF-8 form of `codePoint` at `out`, which has room for
// UTF8_MAX_SEQUENCE bytes, and answers its length: 0, and nothing written,
// for a surrogate or a value above U+10FFFF, which UTF-8 cannot hold.
int encodeUtf8(unsigned long codePoint, char *out);

#endif
