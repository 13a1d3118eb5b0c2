// The one crossing between the document tree's bytes and the toolkit's text.
//
// A document has one text encoding, decided once when it is loaded: every
// title, label, choice and value is shown through it, and typed text is
// written back in it, so that a saved file has a single reading.
#ifndef QUORVEX_TEXTENCODING_H
#define QUORVEX_TEXTENCODING_H

#include <wx/string.h>

#include <string>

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
//   text, comments and other verbatim sections) hold at least as many valid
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

// The characters of a byte string in the document's encoding. Null gives the
// empty string; in UTF-8, a byte that is no part of a valid sequence gives
// U+FFFD.
wxString TextFromBytes(const char *bytes, DocumentEncoding encoding);

// The text in the document's encoding. Returns false when the encoding cannot
// hold one of its characters; `unwritable` (optional) then receives the first
// such character and `bytes` is left as it was.
bool BytesFromText(const wxString &text, DocumentEncoding encoding, std::string *bytes,
                   wxUniChar *unwritable = nullptr);

// Valid UTF-8 as its characters and any other byte as U+FFFD: how a file
// name, whose bytes may be in no encoding at all, is shown.
wxString TextFromUtf8Bytes(const std::string &bytes);

#endif
