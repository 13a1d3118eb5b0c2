// The byte rules of a document's text: its one encoding, what its bytes read
// as, and what a character becomes in its bytes. No toolkit here.
//
// A document has one text encoding, decided once when it is loaded: every
// title, label, choice and value is read through it, and new text is
// written back in it, so that a saved file has a single reading.
#ifndef QUORVEX_TEXTENCODING_H
#define QUORVEX_TEXTENCODING_H

#include <string>
#include <string_view>

#include "xmlParser.h"

enum class DocumentEncoding
{
    Utf8,
    // The Western code page in which files written on Windows come.
    Windows1252
};

// The document's encoding, by these rules in turn:
// - the encoding that the declaration names (`declared`, as the loader's
//   report gives it), when it is one of ours in any spelling: UTF-8, or
//   Windows-1252 for windows-1252, cp1252, ISO-8859-1, latin1 and US-ASCII;
// - UTF-8 when the strings of the element's subtree (names, attributes,
//   text, comments and other clear sections) hold at least as many valid
//   multi-byte UTF-8 sequences as bytes that are no part of valid UTF-8, so
//   that one stray byte does not turn every "µ" into "Âµ";
// - else Windows-1252.
// Nothing outside the subtree counts. `textIsUtf8`: the whole text the tree
// was read from is UTF-8 (the loader says so), which decides the count
// without a walk over the tree.
DocumentEncoding DetectDocumentEncoding(const ElementHandle &system, bool textIsUtf8 = false,
                                        const char *declared = nullptr);

// The text a save writes: the element serialized with tabs and line feeds,
// after the declaration that names a Windows-1252 document's encoding
// (UTF-8, XML's default, needs none). A new malloc'd buffer, or null when
// memory runs out; `length` receives its length without terminator.
char *SavedDocumentText(const ElementHandle &system, DocumentEncoding encoding, size_t *length);

// The encoding's name as users know it: "UTF-8" or "Windows-1252".
const char *EncodingName(DocumentEncoding encoding);

// The characters of `length` bytes read in the document's encoding. In
// UTF-8, a byte that is no part of a valid sequence gives U+FFFD.
std::u32string CharactersFromBytes(const char *bytes, size_t length, DocumentEncoding encoding);

// Appends the character to `bytes` in the document's encoding. Returns false,
// and appends nothing, when the encoding cannot hold it.
bool AppendCharacterBytes(char32_t character, DocumentEncoding encoding, std::string &bytes);

// Appends `length` bytes of the document as UTF-8: Windows-1252 is
// converted, UTF-8 is copied as it is, bytes that are no valid UTF-8 included.
void AppendUtf8FromBytes(const char *bytes, size_t length, DocumentEncoding encoding, std::string &utf8);
// A text of the document as UTF-8, by the same rule; nothing for null.
std::string Utf8Of(const char *bytes, DocumentEncoding encoding);

// UTF-8 text in the document's encoding. A UTF-8 document takes the bytes as
// they are. Returns false when the encoding cannot hold a character, or the
// text is no valid UTF-8 (the character is then U+FFFD): `unwritable`
// receives the first such character and `bytes` is left as it was.
bool BytesFromUtf8(std::string_view utf8, DocumentEncoding encoding, std::string *bytes, char32_t *unwritable);

// Why a character cannot be saved, in UTF-8:
// `cannot write "Ω" (U+03A9) in Windows-1252`.
std::string UnwritableReason(char32_t character, DocumentEncoding encoding);

// The first character of `bytes`, read in the document's encoding, that XML
// does not allow in a document: U+0001 to U+0008, U+000B, U+000C, U+000E to
// U+001F, U+FFFE and U+FFFF. 0 when there is none. Other readers refuse a
// whole file that holds one, even as a character reference.
char32_t DisallowedCharacter(std::string_view bytes, DocumentEncoding encoding);

// What a value holding such a character is told, in UTF-8:
// `holds the control character U+0001`, `holds the noncharacter U+FFFE`.
std::string DisallowedReason(char32_t character);

#endif
