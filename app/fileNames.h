// File names cross from the toolkit's text to the bytes that the system
// calls take, in the one conversion that loading, saving and running share.
#ifndef QUORVEX_FILENAMES_H
#define QUORVEX_FILENAMES_H

#include <wx/string.h>

#include <string>

// The path as the file system's bytes; empty when it cannot be converted.
inline std::string FileNameBytes(const wxString &path)
{
    const wxCharBuffer bytes = path.fn_str();
    return bytes.data() ? std::string(bytes.data()) : std::string();
}

#endif
