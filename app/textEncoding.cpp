#include "textEncoding.h"

#include <wx/strconv.h>

namespace
{
// Length of the well-formed UTF-8 sequence at `s`, or 0 when it is not one.
// Overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
int Utf8SequenceLength(const unsigned char *s)
{
    const unsigned char lead = s[0];
    if (lead < 0x80)
        return 1;
    int length;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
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

bool IsValidUtf8(const char *bytes)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes);
    while (*s)
    {
        const int length = Utf8SequenceLength(s);
        if (length == 0)
            return false;
        s += length;
    }
    return true;
}
} // namespace

wxString TextFromBytes(const char *bytes)
{
    if (!bytes)
        return wxString();
    if (IsValidUtf8(bytes))
        return wxString::FromUTF8Unchecked(bytes);
    return wxString(bytes, wxConvISO8859_1);
}

std::string BytesFromText(const wxString &text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}
