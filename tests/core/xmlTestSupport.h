// Helpers shared by the library tests: owned string copies, the compact text
// form of an element tree (xmlTreeDump.h), serialization into std::string,
// fixture paths.
#ifndef QUORVEX_XML_TEST_SUPPORT_H
#define QUORVEX_XML_TEST_SUPPORT_H

#include "xmlParser.h"
#include "xmlTreeDump.h"

#include <stdlib.h>
#include <string.h>

#include <string>

namespace xmltest
{

// A malloc'd copy, as the append operations expect to own.
inline char *ownedCopy(const char *text)
{
    size_t size = strlen(text) + 1;
    char *copy = static_cast<char *>(malloc(size));
    memcpy(copy, text, size);
    return copy;
}

// serializeTree as a std::string; the buffer is freed here.
inline std::string serialized(const ElementHandle &handle, int formatted)
{
    size_t length = 0;
    char *text = handle.serializeTree(formatted, &length);
    std::string result(text, length);
    free(text);
    return result;
}

inline std::string repeated(const char *piece, int times)
{
    std::string text;
    text.reserve(strlen(piece) * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

inline std::string dataPath(const char *name)
{
    return std::string(TEST_DATA_DIR) + "/" + name;
}

} // namespace xmltest

#endif
