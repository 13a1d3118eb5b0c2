// The byte rules of a document's text: its one encoding, what its bytes read
// as, and what a character becomes in its bytes. No toolkit here.
//
// A document has one text encoding, decided once when it is loaded: every
// title, label, choice and value is read through it, and new text is
// written back in it, so that a saved file has a single reading.
#ifndef QUORVEX_TEXTENCODING_H
#define QUORVEX_TEXTENCODING_H

#include <string>

#include "xmlParser.h"

enum class DocumentEncoding
{
    Utf8,
    // The Western code page in which files written on Windows come.
    Windows1252
};

// UTF-8 when every string of the element's subtree (names, attributes, text,
// comments and other verbatim sections) is valid UTF-8, else Windows-1252.
// Nothing outside the subtree counts, nor does a declared encoding.
// `textIsUtf8`: the whole text the tree was read from is UTF-8 (the loader
// says so), which decides it without a walk over the tree.
DocumentEncoding DetectDocumentEncoding(const ElementHandle &system, bool textIsUtf8 = false);

// The encoding's name as users know it: "UTF-8" or "Windows-1252".
const char *EncodingName(DocumentEncoding encoding);

// The characters of `length` bytes read in the document's encoding. In
// UTF-8, a byte that is no part of a valid sequence gives U+FFFD.
std::u32string CharactersFromBytes(const char *bytes, size_t length, DocumentEncoding encoding);

// Appends the character to `bytes` in the document's encoding. Returns false,
// and appends nothing, when the encoding cannot hold it.
bool AppendCharacterBytes(char32_t character, DocumentEncoding encoding, std::string &bytes);

#endif
