/*
 * Decoding passes through UTF-32 code points on its way to a wxString; encoding appends character
 * by character and stops at the first failure.
 */
#include "toolkitText.h"

#include <string.h>

namespace
{
wxString TextFromCharacters(const std::u32string &characters)
{
    // Copies one code point into each wchar_t, which relies on the 32-bit wchar_t of Linux.
    return wxString(std::wstring(characters.begin(), characters.end()));
}
} // namespace

wxString TextFromBytes(const char *bytes, DocumentEncoding encoding)
{
    if (!bytes)
        return wxString();
    return TextFromCharacters(CharactersFromBytes(bytes, strlen(bytes), encoding));
}

bool BytesFromText(const wxString &text, DocumentEncoding encoding, std::string *bytes, wxUniChar *unwritable)
{
    // Built apart, so that a failure midway leaves `*bytes` untouched.
    std::string encoded;
    encoded.reserve(text.length());
    for (wxUniChar c : text)
        if (!AppendCharacterBytes(static_cast<char32_t>(c.GetValue()), encoding, encoded))
        {
            if (unwritable)
                *unwritable = c;
            return false;
        }
    *bytes = std::move(encoded);
    return true;
}

wxString TextFromUtf8Bytes(const std::string &bytes)
{
    // The size counts bytes after a zero byte too, where the strlen in TextFromBytes stops.
    return TextFromCharacters(CharactersFromBytes(bytes.data(), bytes.size(), DocumentEncoding::Utf8));
}
