// The application's own icon, built into the program so that the frame shows
// it whether the program is installed or run from its build folder.
#ifndef QUORVEX_APPICON_H
#define QUORVEX_APPICON_H

#include <wx/iconbndl.h>

#include <stddef.h>

// A file carried in the program as bytes (see cmake/embedFiles.cmake).
struct EmbeddedFile
{
    const unsigned char *bytes;
    size_t size;
};

// The icon in every size built into the program; empty if none of them reads.
wxIconBundle AppIconBundle();

// One icon for each of `files` that reads as a PNG image. A file that does
// not is left out without any message: a window without our icon keeps the
// platform's default one, which is no reason to trouble the user.
wxIconBundle IconBundleFromPngs(const EmbeddedFile *files, size_t count);

#endif
