// Loading a parameters document as the programs report it: the reason of a
// failed load, and a load that leaves standard output to the program.
#ifndef QUORVEX_DOCUMENTLOAD_H
#define QUORVEX_DOCUMENTLOAD_H

#include "xmlParser.h"

#include <string>

// The element that holds a parameters document.
inline constexpr char DOCUMENT_TAG[] = "System";

// The loader's reason in UTF-8, with the place in the file where it has one:
// "Missing end tag name at line 3, column 4".
std::string LoadFailureReason(const ParseReport &report);

// Loads like loadDocumentFile. What the library prints on standard output
// while it reads (an unknown entity) goes to standard error instead, so that
// standard output holds only what the program writes.
ElementHandle LoadDocumentQuietly(const char *path, const char *requiredTag, ParseReport *report,
                                  int *textIsUtf8 = nullptr, FileBytesRead *kept = nullptr);

// Something a load that succeeded warns of, and where in the file it is:
// the document loads, but may not show what its author meant.
struct LoadWarning
{
    const char *message = nullptr; // null: nothing to warn of
    int line = 0;                  // 1-based; 0 when the place is not known
    int column = 0;
};

// The first param of a loaded document that the pages show nowhere
// (FirstHiddenParameter), placed in the text it was loaded from: `bytes`,
// as loadDocumentText takes them. The text is read again only when the
// document has such a param.
LoadWarning HiddenParameterWarning(const ElementHandle &document, const char *bytes, size_t size);

// The first repair the report counts.
LoadWarning RepairWarning(const ParseReport &report);

// Whichever of the two comes first in the text.
LoadWarning FirstInText(const LoadWarning &a, const LoadWarning &b);

#endif
