// File names cross from the toolkit's text to the bytes that the system
// calls take, in the one conversion that loading, saving and running share.
//
// A file name is bytes in no particular encoding. The toolkit's file-name
// conversion keeps a byte that is not part of valid UTF-8 as a character of
// its own, so a path from the command line, a file dialog or a drop gives
// back the very bytes it came from, whatever the locale.
#ifndef QUORVEX_FILENAMES_H
#define QUORVEX_FILENAMES_H

#include <wx/filefn.h>
#include <wx/string.h>

#include <string>

#include "toolkitText.h"

// The path as the file system's bytes; empty when it cannot be converted.
inline std::string FileNameBytes(const wxString &path)
{
    const wxCharBuffer bytes = path.fn_str();
    return bytes.data() ? std::string(bytes.data()) : std::string();
}

// The path whose bytes are `bytes`, for FileNameBytes to give back.
inline wxString FileNameFromBytes(const std::string &bytes)
{
    return wxString(bytes.c_str(), *wxConvFileName);
}

// The path as the status line shows it: valid UTF-8 as its characters, any
// other byte as U+FFFD.
inline wxString DisplayedFileName(const wxString &path)
{
    return TextFromUtf8Bytes(FileNameBytes(path));
}

// A file as a question or a reason names it: its last component, shown as
// the status line shows paths.
inline wxString ShownFileName(const wxString &path)
{
    return DisplayedFileName(wxFileNameFromPath(path));
}

#endif
