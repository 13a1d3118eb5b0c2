// The one crossing between the document tree's bytes and the toolkit's text.
//
// The toolkit runs in the C locale, where its own conversion of a non-ASCII
// byte string gives an empty string; every title, label, choice and value
// therefore goes through these two functions instead.
#ifndef QUORVEX_TEXTENCODING_H
#define QUORVEX_TEXTENCODING_H

#include <wx/string.h>

#include <string>

// Valid UTF-8 gives its characters; any other byte string gives its Latin-1
// reading, so that no value is ever shown as empty. Null gives the empty string.
wxString TextFromBytes(const char *bytes);

// The text as UTF-8 bytes.
std::string BytesFromText(const wxString &text);

#endif
