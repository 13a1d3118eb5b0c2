// The one crossing between the document tree's bytes and the toolkit's text,
// in the document's encoding (textEncoding.h holds its byte rules).
#ifndef QUORVEX_TOOLKITTEXT_H
#define QUORVEX_TOOLKITTEXT_H

#include <wx/string.h>

#include <string>

#include "textEncoding.h"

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
