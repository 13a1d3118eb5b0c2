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
                                  int *textIsUtf8 = nullptr);

#endif
